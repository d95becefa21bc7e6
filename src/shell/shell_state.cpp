/*
 * Builds the state that a run's windows share, and counts the open windows.
 */
#include "shell/shell_state.h"

namespace ambrook {

ShellState make_shell_state(AppBuilder builder, ShellSettings& settings) {
  ShellState shell;
  shell.plugins = std::move(builder.plugins);
  shell.command_handler = std::move(builder.command_handler);
  shell.access_rules = std::move(settings.access_rules);
  shell.page_server =
      embedded_page_server(settings.page_files, settings.security.content_security_policy);
  // The API bundles go first, in the settings' order, so every builder script runs after them.
  // With script_api off, the bundles are left out even when some are listed.
  if (settings.script_api) {
    for (const std::string& bundle : settings.script_api_bundles)
      shell.page_scripts.push_back(bundle);
  }
  for (std::string& script : builder.page_scripts) shell.page_scripts.push_back(std::move(script));
  return shell;
}

void window_opened(ShellState& shell) { ++shell.open_windows; }

void window_closed(ShellState& shell) {
  // Runs the callback only on the step from 1 to 0. For example, two opens and two closes run it
  // once, at the second close.
  if (--shell.open_windows == 0 && shell.on_last_window_closed) shell.on_last_window_closed();
}

}  // namespace ambrook
