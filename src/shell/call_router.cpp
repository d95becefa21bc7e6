/*
 * Routes a page call after the access check. A refused call is answered at once, a plugin call
 * goes to the plugin named by the decision, and the rest go to the command handler. On the handler
 * path the reply is wrapped, so the router can still refuse a call the handler did not take.
 */
#include "shell/call_router.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

namespace ambrook {
namespace {

void refuse(CommandReply& reply, std::string text) {
  // A refusal is sent as a failure whose error value is the text as a JSON string.
  reply.answer(std::unexpected(nlohmann::json(std::move(text))));
}

// The reply shared between the handler, which may keep it for a task, and the
// router, which answers it when the handler does not take the call.
struct SharedReply {
  std::mutex mutex;
  CommandReply reply;
};

void hand_to_handler(CommandCall call, const CommandHandler& handler) {
  // The real reply moves into shared state, and the call gets a forwarding reply instead. The
  // handler may then answer from another thread while the router answers under the same mutex.
  auto shared = std::make_shared<SharedReply>();
  shared->reply = std::move(call.reply);
  call.reply = CommandReply([shared](ReplyOutcome outcome) {
    std::lock_guard lock(shared->mutex);
    shared->reply.answer(std::move(outcome));
  });
  // Copied here because the call is moved into the handler on the next line.
  std::string command = call.command;
  if (handler && handler(std::move(call))) return;
  std::lock_guard lock(shared->mutex);
  // If the handler already answered, this refusal is ignored, because a CommandReply settles only
  // once.
  refuse(shared->reply, fmt::format("Command {} not found", command));
}

}  // namespace

void route_page_call(CommandCall call, const CallOrigin& origin, const AccessAuthority& rules,
                     const PluginTable& plugins, const CommandHandler& handler) {
  AccessDecision decision = rules.check_command_access(
      call.command, origin.window_label, origin.webview_label, {origin.local, origin.url});
  switch (decision.route) {
    case AccessDecision::Route::kRefused:
      refuse(call.reply, fmt::format("Command {} not allowed by ACL", call.command));
      return;
    case AccessDecision::Route::kHandler:
      hand_to_handler(std::move(call), handler);
      return;
    case AccessDecision::Route::kPlugin:
      break;
  }
  auto plugin = std::ranges::find_if(
      plugins, [&](const auto& p) { return p != nullptr && p->name() == decision.plugin; });
  if (plugin == plugins.end()) {
    refuse(call.reply, fmt::format("plugin {} not found", decision.plugin));
    return;
  }
  // The plugin receives the resolved entries and the decision's command name, not call.command.
  call.permission_entries = std::move(decision.entries);
  (*plugin)->handle(decision.command, std::move(call), rules);
}

}  // namespace ambrook
