// The page's behaviour: version list, changelog, install, installed version, refresh and the
// update check. It reaches the native side only through the shell's script API.
export {};
