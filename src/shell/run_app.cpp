#include "shell/run_app.h"

#include "shell/backend.h"
#include "shell/runtime.h"
#include "shell/shell_state.h"

namespace ambrook {

std::expected<void, std::string> run_app(AppBuilder builder, ShellSettings settings) {
  auto session = backend::open_display();
  if (!session) return std::unexpected(std::move(session.error()));

  // Kept until the process ends: the loop's callbacks use them, and the
  // process ends from inside the loop.
  auto* kept = new ShellSettings(std::move(settings));
  auto* shell = new ShellState(make_shell_state(std::move(builder), *kept));
  shell->on_last_window_closed = [] { exit_process(0); };

  if (!shell->access_rules) fail_fatal("Failed to setup app", "the context holds no access rules");
  backend::serve_pages(**session, *shell);
  for (const WindowSettings& window : kept->windows) {
    if (!window.create) continue;
    auto created = backend::create_window(**session, window, kept->window_icon, *shell);
    if (!created) fail_fatal("Failed to setup app", created.error());
  }
  backend::run_event_loop(**session);
  return {};
}

}  // namespace ambrook
