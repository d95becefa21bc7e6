#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "shell/command_call.h"

namespace ambrook {

// A command's error text as the JSON string value that rejects the page's call.
nlohmann::json text_to_error_value(std::string_view text);

// Settles the call: its one answer. Callable from any thread.
void reply_to_command(CommandReply reply, ReplyOutcome outcome);

// A command's result as the outcome of its call: a success value written as
// compact JSON ("JSON error: {}" when it cannot be written), an error text as
// its error value.
ReplyOutcome outcome_of(std::expected<nlohmann::json, std::string> result);

}  // namespace ambrook
