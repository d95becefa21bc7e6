#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/access/access_authority.h"
#include "shell/app_builder.h"
#include "shell/call_router.h"
#include "shell/page_server.h"
#include "shell/shell_settings.h"

namespace ambrook {

// What every window of the shell shares, whatever the backend. Made on the
// main thread before the first window and kept, unmoved, until the process
// ends; only the main thread touches it.
struct ShellState {
  PluginTable plugins;
  CommandHandler command_handler;
  std::unique_ptr<AccessAuthority> access_rules;
  PageServer page_server;
  // Added to every page before its own script runs, in this order.
  std::vector<std::string> page_scripts;
  // Runs when the last open window has been destroyed.
  std::function<void()> on_last_window_closed;
  int open_windows = 0;
};

// The shared state of a run: the builder's plugins, handler and extension
// scripts, and from the settings the access rules, the page server and the
// script API bundles (when on, before the extensions' scripts).
ShellState make_shell_state(AppBuilder builder, ShellSettings& settings);

// Counts a window in; window_closed counts it out and runs
// on_last_window_closed when it was the last one.
void window_opened(ShellState& shell);
void window_closed(ShellState& shell);

}  // namespace ambrook
