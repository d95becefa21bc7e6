#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <string>

#include "shell/shell_settings.h"
#include "shell/shell_state.h"

namespace ambrook::gtk {

// A window of the shell and its web view; GTK owns both (a toplevel window
// lives until it is destroyed).
struct AppWindow {
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
};

// Creates the window from its settings with the icon, and its web view with
// the shell's page scripts and script bridge, whose pages open web addresses
// in new windows (open_new_windows_of); starts loading the settings' url from
// the page files and shows the window when `visible` is on. The page
// scheme must be registered on the web context. The window is counted with
// window_opened and window_closed. Main thread only. Fails with the cause's text.
std::expected<AppWindow, std::string> create_app_window(WebKitWebContext* web_context,
                                                        const WindowSettings& settings,
                                                        const RgbaImage& icon, ShellState& shell);

}  // namespace ambrook::gtk
