/*
 * Starts the Windows shell. It registers the window class, builds the shared ShellState from the
 * builder and the app context, creates each window marked for creation, and runs the event loop.
 * run_app passes a static WebView2Maker, and run_app_with takes any maker.
 */
#include "shell/run_app.h"

#include "shell/assets/serve_page_file.h"
#include "shell/page_origin.h"
#include "shell/runtime.h"
#include "shell/win32/app_window.h"
#include "shell/win32/run_app.h"
#include "shell/win32/webview2_maker.h"

namespace ambrook {
namespace win32 {

std::expected<void, std::string> run_app_with(AppBuilder builder, AppContext context,
                                              WebViewMaker& web_views) {
  // Window creation below needs the class; this failure is returned, while later ones are fatal.
  if (auto registered = register_window_class(); !registered)
    return std::unexpected(std::move(registered.error()));

  // Kept until the process ends: the loop's callbacks use them, and the
  // process ends from inside the loop.
  auto* app = new AppContext(std::move(context));
  auto* shell = new ShellState;
  shell->plugins = std::move(builder.plugins);
  shell->command_handler = std::move(builder.command_handler);
  shell->access_rules = app->access_rules.get();
  // The lambda keeps the never-freed context alive through its pointer; an empty content security
  // policy is passed as none.
  shell->serve_page = [app](std::string_view url) {
    const std::string& policy = app->settings.security.content_security_policy;
    return serve_page_file(*app->page_files, kPageOrigin,
                           policy.empty() ? std::nullopt : std::optional<std::string_view>(policy),
                           url);
  };
  // Global bundles go in first and only with script_api set, so they run before the builder's
  // scripts.
  if (app->settings.script_api) {
    for (const std::string& bundle : app->global_script_bundles)
      shell->page_scripts.push_back(bundle);
  }
  for (std::string& script : builder.page_scripts) shell->page_scripts.push_back(std::move(script));
  // Ends the process at once with status 0, running no destructors, which is why app and shell are
  // never freed.
  shell->on_last_window_closed = [] { exit_process(0); };

  if (!app->access_rules) fail_fatal("Failed to setup app", "the context holds no access rules");
  for (const WindowSettings& window : app->settings.windows) {
    if (!window.create) continue;
    auto created = AppWindow::create(window, *shell, web_views);
    // Any window that cannot be made ends the program.
    if (!created) fail_fatal("Failed to setup app", created.error());
    created->release();  // lives until the process ends
  }

  run_event_loop();
}

}  // namespace win32

std::expected<void, std::string> run_app(AppBuilder builder, AppContext context) {
  // Static, so it outlives the run as run_app_with requires.
  static win32::WebView2Maker web_views;
  return win32::run_app_with(std::move(builder), std::move(context), web_views);
}

}  // namespace ambrook
