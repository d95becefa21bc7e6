#pragma once

// The page's side of a call and of its answer, as the script API exchanges them.

#include <string>

#include "shell/command_call.h"

namespace ambrook {

// The name of the script message handler that carries the page's calls.
inline constexpr char kBridgeHandlerName[] = "appShell";

// The text that settles the page's promise: {"ok":VALUE} resolves it with
// VALUE, {"err":VALUE} rejects it with VALUE. A success text that the JSON
// writer made goes in unread; any other is checked, and one that is not JSON
// becomes a rejection, never a corrupt value.
std::string reply_envelope(const ReplyOutcome& outcome);

// The error value of a call that the shell could not read from the page.
nlohmann::json unreadable_call_error(std::string_view cause);

}  // namespace ambrook
