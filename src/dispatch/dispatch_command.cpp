/*
 * Routes each command call by its exact name. One command is answered inline on the calling
 * thread; the others run as pool tasks that answer when they finish. An unknown name is left
 * unanswered and signalled by the false return.
 */
#include "dispatch/dispatch_command.h"

#include <array>
#include <exception>
#include <string_view>

#include "commands/commands.h"
#include "dispatch/reply.h"
#include "shell/task_pool.h"

namespace ambrook {
namespace {

// A command's task body: reads the arguments and runs the command.
using TaskBody = CommandResult (*)(const CommandPayload& args);

struct TaskCommand {
  std::string_view name;
  TaskBody body;
};

// Names are compared in table order and the first match wins, so a repeated name later in the
// table would never run.
constexpr std::array kTaskCommands{
    TaskCommand{"fetch_ofx_versions", run_fetch_ofx_versions},
    TaskCommand{"install_ofx", run_install_ofx},
    TaskCommand{"fetch_url_text", run_fetch_url_text},
    TaskCommand{"fetch_versions", run_fetch_versions},
    TaskCommand{"install_dctl", run_install_dctl},
};

// Nothing a command throws may escape its task: it becomes the call's error.
ReplyOutcome guarded(TaskBody body, const CommandPayload& args) noexcept {
  // outcome_of is also inside the try, so a throw while writing the result becomes an error as
  // well.
  try {
    return outcome_of(body(args));
  } catch (const std::exception& e) {
    return std::unexpected(text_to_error_value(std::string("Internal error: ") + e.what()));
  } catch (...) {
    return std::unexpected(text_to_error_value("Internal error"));
  }
}

}  // namespace

bool dispatch_command(CommandCall call) {
  if (call.command == "get_installed_ofx_version") {
    reply_to_command(std::move(call.reply), outcome_of(run_get_installed_ofx_version()));
    return true;
  }
  for (const TaskCommand& command : kTaskCommands) {
    if (call.command != command.name) continue;
    // The payload and reply are moved into the task, so the call must not be used after this
    // point.
    spawn_command_task([body = command.body, args = std::move(call.payload),
                        reply = std::move(call.reply)]() mutable {
      reply_to_command(std::move(reply), guarded(body, args));
    });
    return true;
  }
  return false;
}

bool dispatch_command_once(CommandCall call) { return dispatch_command(std::move(call)); }

}  // namespace ambrook
