#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/call_router.h"
#include "shell/win32/web_view.h"

namespace ambrook::win32 {

// What every window of the shell shares. Made on the window thread before the
// first window and kept, unmoved, until the process ends; only that thread
// touches it.
struct ShellState {
  PluginTable plugins;
  CommandHandler command_handler;
  const AccessAuthority* access_rules = nullptr;
  // Answers the web views' requests for the page origin.
  std::function<PageResponse(std::string_view url)> serve_page;
  // Added to every page before its own script runs, in this order.
  std::vector<std::string> page_scripts;
  // Runs when the last open window has been destroyed.
  std::function<void()> on_last_window_closed;
  int open_windows = 0;
};

}  // namespace ambrook::win32
