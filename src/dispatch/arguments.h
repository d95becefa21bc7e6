#pragma once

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

// The optional "username" and "password" of the network commands, read in that order.
struct Credentials {
  std::optional<std::string> username;
  std::optional<std::string> password;
};
std::expected<Credentials, std::string> take_credentials(const CommandPayload& args,
                                                         std::string_view command);

// The arguments of the commands that download one file: "serverUrl", "filename",
// then the credentials, read in that order.
struct FileRequestArgs {
  std::string server_url;
  std::string filename;
  Credentials credentials;
};
std::expected<FileRequestArgs, std::string> take_file_request_args(const CommandPayload& args,
                                                                   std::string_view command);

// The JSON reader's description of a value, as used in "invalid type: {}, expected a string".
std::string describe_json_value(const nlohmann::json& value);

}  // namespace ambrook
