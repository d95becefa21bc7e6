#pragma once

// The arguments that several commands read alike.

#include <expected>
#include <string>
#include <string_view>

#include "net/credentials.h"
#include "shell/command_call.h"

namespace ambrook {

// The optional "username" and "password" of the network commands, read in that order.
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

}  // namespace ambrook
