#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/shell_state.h"

namespace ambrook::gtk {

// Carries the page calls of one web view to take_page_call and their replies
// back, for the window with the label. The content manager must belong to
// that web view only. Kept until the web view is gone; main thread only.
void connect_script_bridge(WebKitUserContentManager* manager, WebKitWebView* web_view,
                           std::string window_label, ShellState& shell);

}  // namespace ambrook::gtk
