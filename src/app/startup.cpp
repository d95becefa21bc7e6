/*
 * Starts the program. It registers the opener plugin and the command handler on a shell builder,
 * builds the application context on a named thread with an 8 MiB stack and waits for it. It then
 * turns the context into shell settings and runs the shell. program_entry maps every escaping
 * exception to exit status 101.
 */
#include "app/startup.h"

#include <exception>
#include <iterator>

#include "dispatch/dispatch_command.h"
#include "shell/app_builder.h"
#include "shell/run_app.h"
#include "shell/runtime.h"

namespace ambrook {
namespace {

constexpr std::size_t kContextThreadStack = 8388608;  // 8 MiB

// What the shell takes of the context; the rest stays with the program.
ShellSettings shell_settings_of(AppContext context) {
  ShellSettings settings;
  settings.windows = std::move(context.settings.windows);
  settings.security = std::move(context.settings.security);
  settings.window_icon = std::move(context.default_window_icon);
  settings.script_api = context.settings.script_api;
  // Moves each string of the two-element array into the settings' own list, in the same order.
  settings.script_api_bundles.assign(std::make_move_iterator(context.global_script_bundles.begin()),
                                     std::make_move_iterator(context.global_script_bundles.end()));
  settings.access_rules = std::move(context.access_rules);
  settings.page_files = context.page_files;
  return settings;
}

}  // namespace

AppContext context_thread_main() { return build_app_context(); }

void run() {
  AppBuilder builder = create_app_builder();
  builder = register_plugin(std::move(builder), opener_plugin(true));
  builder = set_command_handler(std::move(builder), dispatch_command_once);

  auto thread = start_named_thread<AppContext>("create-generated-app-context", kContextThreadStack,
                                               context_thread_main);
  if (!thread) fail_fatal("unable to create thread with 8MiB stack", thread.error());
  // join_thread gives no value when the thread body failed.
  auto context = join_thread(std::move(*thread));
  if (!context) {
    // This path reports the error and exits with 101 directly rather than throwing to
    // program_entry.
    print_error_line("The generated application context failed during its creation.");
    exit_process(101);
  }

  if (auto ran = run_app(std::move(builder), shell_settings_of(std::move(*context))); !ran)
    fail_fatal("error while running the application", ran.error());
}

int program_entry(int, char**) {
  try {
    run();
    return 0;
  } catch (const FatalError&) {
    // A FatalError was already reported when it was raised, so only the status is returned.
    return 101;  // reported where it was raised
  } catch (const std::exception& e) {
    report_fatal(e.what());
    return 101;
  } catch (...) {
    report_fatal("unknown exception");
    return 101;
  }
}

}  // namespace ambrook
