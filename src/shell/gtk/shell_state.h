#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/call_router.h"
#include "shell/gtk/page_server.h"

namespace ambrook::gtk {

// What every window of the shell shares. Made on the main thread before the
// first window and kept, unmoved, until the process ends; only the main
// thread touches it.
struct ShellState {
  // The web views' context, with the page scheme registered on it.
  WebKitWebContext* web_context = nullptr;
  PluginTable plugins;
  CommandHandler command_handler;
  const AccessAuthority* access_rules = nullptr;
  PageServer page_server;
  // Added to every page before its own script runs, in this order.
  std::vector<std::string> page_scripts;
  // Runs when the last open window has been destroyed.
  std::function<void()> on_last_window_closed;
  int open_windows = 0;
};

}  // namespace ambrook::gtk
