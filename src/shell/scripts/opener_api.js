// The URL opener's script API: __APP_SHELL__.openUrl(url) opens the URL with
// the user's default program, as the opener's URL rules allow.
(() => {
  'use strict';
  const shell = window.__APP_SHELL__;
  if (!shell) return;
  shell.openUrl = (url) => shell.invoke('plugin:opener|open_url', { url });
})();
