#include "shell/run_app.h"

#include "shell/gtk/app_window.h"
#include "shell/gtk/compat.h"
#include "shell/gtk/embedded_pages.h"
#include "shell/gtk/page_scheme.h"
#include "shell/runtime.h"

namespace ambrook {

std::expected<void, std::string> run_app(AppBuilder builder, AppContext context) {
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("cannot open the display");

  // Kept until the process ends: the loop's callbacks use them, and the
  // process ends from inside the loop.
  auto* app = new AppContext(std::move(context));
  auto* shell = new gtk::ShellState;
  shell->plugins = std::move(builder.plugins);
  shell->command_handler = std::move(builder.command_handler);
  shell->access_rules = app->access_rules.get();
  shell->page_server = gtk::embedded_page_server(*app);
  if (app->settings.script_api) {
    for (const std::string& bundle : app->global_script_bundles)
      shell->page_scripts.push_back(bundle);
  }
  for (std::string& script : builder.page_scripts) shell->page_scripts.push_back(std::move(script));
  shell->on_last_window_closed = [] { exit_process(0); };

  if (!app->access_rules) fail_fatal("Failed to setup app", "the context holds no access rules");
  // The page keeps nothing between runs, so the web view keeps no profile on disk either.
  shell->web_context = webkit_web_context_new_ephemeral();
  gtk::register_page_scheme(shell->web_context, shell->page_server);
  for (const WindowSettings& window : app->settings.windows) {
    if (!window.create) continue;
    auto created = gtk::create_app_window(window, app->default_window_icon, *shell);
    if (!created) fail_fatal("Failed to setup app", created.error());
  }
  gtk_main();
  return {};
}

}  // namespace ambrook
