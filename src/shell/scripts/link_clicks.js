// Opens links that would open a new window (target "_blank", or clicked with
// Ctrl or Shift) with the user's default program instead of the web view.
(() => {
  'use strict';
  const shell = window.__APP_SHELL__;
  if (!shell) return;
  const schemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);

  function innermostLink(event) {
    for (const node of event.composedPath()) {
      if (typeof node.nodeName === 'string' && node.nodeName.toUpperCase() === 'A') return node;
    }
    return null;
  }

  function addressOf(link) {
    const href = link.href && typeof link.href === 'object' ? link.href.baseVal : link.href;
    if (!href) return null;
    try {
      return new URL(href, document.baseURI);
    } catch {
      return null;
    }
  }

  // Registered on the window so that the page's own handlers have run before.
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = innermostLink(event);
    if (!link || !link.hasAttribute('href')) return;
    const newWindow = link.target === '_blank' || event.ctrlKey || event.shiftKey;
    const url = addressOf(link);
    if (!newWindow || !url || !schemes.has(url.protocol)) return;
    event.preventDefault();
    shell.invoke('plugin:opener|open_url', { url: url.href }).catch((error) => {
      console.error('Failed to open', url.href, error);
    });
  });
})();
