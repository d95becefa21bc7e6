// Stands in for the access-checked router until it is part of the build: the
// program's own commands from the program's own page reach the handler, and
// every other call is refused.
#include <fmt/format.h>

#include "shell/call_router.h"

namespace ambrook {
namespace {

void refuse(CommandReply& reply, std::string text) {
  reply.answer(std::unexpected(nlohmann::json(std::move(text))));
}

}  // namespace

void route_page_call(CommandCall call, const CallOrigin& origin, const AccessAuthority&,
                     const PluginTable&, const CommandHandler& handler) {
  if (!origin.local || call.command.starts_with("plugin:")) {
    refuse(call.reply, fmt::format("Command {} not allowed by ACL", call.command));
    return;
  }
  std::string command = call.command;
  // The handler gets the call; keep a way to answer it if the handler does not take it.
  auto sink = std::make_shared<CommandReply>(std::move(call.reply));
  call.reply = CommandReply([sink](ReplyOutcome outcome) { sink->answer(std::move(outcome)); });
  if (!handler(std::move(call))) refuse(*sink, fmt::format("Command {} not found", command));
}

}  // namespace ambrook
