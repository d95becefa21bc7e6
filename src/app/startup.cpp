#include "app/startup.h"

#include <exception>

#include "dispatch/dispatch_command.h"
#include "shell/app_builder.h"
#include "shell/run_app.h"
#include "shell/runtime.h"

namespace ambrook {
namespace {

constexpr std::size_t kContextThreadStack = 8388608;  // 8 MiB

}  // namespace

AppContext context_thread_main() { return build_app_context(); }

void run() {
  AppBuilder builder = create_app_builder();
  builder = register_plugin(std::move(builder), opener_plugin(true));
  builder = set_command_handler(std::move(builder), dispatch_command_once);

  auto thread = start_named_thread<AppContext>("create-generated-app-context", kContextThreadStack,
                                               context_thread_main);
  if (!thread) fail_fatal("unable to create thread with 8MiB stack", thread.error());
  auto context = join_thread(std::move(*thread));
  if (!context) {
    print_error_line("The generated application context failed during its creation.");
    exit_process(101);
  }

  if (auto ran = run_app(std::move(builder), std::move(*context)); !ran)
    fail_fatal("error while running the application", ran.error());
}

int program_entry(int, char**) {
  try {
    run();
    return 0;
  } catch (const FatalError&) {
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
