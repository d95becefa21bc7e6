#pragma once

#include <webkit2/webkit2.h>

namespace ambrook::gtk {

// Lets the pages of the shell's web view open new windows (window.open, links
// with a target), also without a click just before (the page's download
// fall-back opens its window after a failed call). A web address (http or
// https) opens in a plain, resizable top-level window titled by its page,
// whose web view has the web view's web context (network session, security
// rules) but the web view's default settings and none of the shell's page
// scripts or its script bridge, so no command can be called from it; its pages
// open windows the same way, but only on a click. The page that asked is given
// no handle on the new window (window.open gives null), nor the opened page
// one on it. Every other address opens nothing. These windows are not counted
// among the shell's windows: the user closes them without ending the program,
// which still ends with its last counted window. Main thread only.
void open_new_windows_of(WebKitWebView* web_view);

}  // namespace ambrook::gtk
