#pragma once

// The call conventions of the shell's plugins and the program's commands:
// reading the arguments of a page call.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/command_call.h"

namespace ambrook {

// Reads a required string argument by its exact key. The error is the full
// "invalid args `{key}` for command `{command}`: {cause}" text.
std::expected<std::string, std::string> take_string_arg(const CommandPayload& args,
                                                        std::string_view command,
                                                        std::string_view key);

// Reads an optional string argument: a missing key and null both give none.
std::expected<std::optional<std::string>, std::string> take_optional_string_arg(
    const CommandPayload& args, std::string_view command, std::string_view key);

// The JSON reader's description of a value, as used in "invalid type: {}, expected a string".
std::string describe_json_value(const nlohmann::json& value);

}  // namespace ambrook
