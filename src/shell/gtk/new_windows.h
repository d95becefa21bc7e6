#pragma once

#include <webkit2/webkit2.h>

namespace ambrook::gtk {

// Lets the web view's pages open new windows (window.open, links with a
// target): a web address (http or https) opens in a plain, resizable
// top-level window titled by its page, whose web view has the web view's web
// context (network session, security rules) and settings but none of the
// shell's page scripts or its script bridge, so no command can be called from
// it; that web view opens new windows in the same way. The page that asked is
// given no handle on the new window (window.open gives null), nor the opened
// page one on it. Every other address opens nothing. These windows are not counted among the shell's windows:
// the user closes them without ending the program, which still ends with its
// last counted window. Main thread only.
void open_new_windows_of(WebKitWebView* web_view);

}  // namespace ambrook::gtk
