// The shell's script API: window.__APP_SHELL__.invoke(command, args) returns a
// promise of the command's answer. An ArrayBuffer or a typed array travels as
// raw bytes (base64 in the message); any other args value as JSON.
(() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__APP_SHELL__')) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.appShell;

  function bytesOf(value) {
    if (Object.prototype.toString.call(value) === '[object ArrayBuffer]') return new Uint8Array(value);
    if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
    return null;
  }

  function base64Of(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  function invoke(command, args = {}) {
    if (!channel) return Promise.reject('The command bridge is not available');
    let message;
    try {
      const bytes = bytesOf(args);
      message = bytes
        ? { command: String(command), bytes: base64Of(bytes) }
        : { command: String(command), json: JSON.stringify(args) ?? 'null' };
    } catch (error) {
      return Promise.reject(String(error));
    }
    return channel.postMessage(message).then((text) => {
      const answer = JSON.parse(text);
      if (Object.prototype.hasOwnProperty.call(answer, 'err')) throw answer.err;
      return answer.ok;
    });
  }

  Object.defineProperty(window, '__APP_SHELL__', {
    value: { invoke },
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
