/*
 * Extracts command arguments from a call payload. Credentials are two optional strings; a file
 * request also needs the server URL and file name as required strings. Each function stops at the
 * first failing argument and returns its error unchanged.
 */
#include "commands/command_arguments.h"

#include "shell/call_arguments.h"

namespace ambrook {

std::expected<Credentials, std::string> take_credentials(const CommandPayload& args,
                                                         std::string_view command) {
  // Username is read before password, so when both are invalid only the username's error is
  // returned.
  auto username = take_optional_string_arg(args, command, "username");
  if (!username) return std::unexpected(username.error());
  auto password = take_optional_string_arg(args, command, "password");
  if (!password) return std::unexpected(password.error());
  return Credentials{std::move(*username), std::move(*password)};
}

std::expected<FileRequestArgs, std::string> take_file_request_args(const CommandPayload& args,
                                                                   std::string_view command) {
  // The checks run in the order serverUrl, filename, then credentials, and the first failure is
  // the one reported.
  auto server_url = take_string_arg(args, command, "serverUrl");
  if (!server_url) return std::unexpected(server_url.error());
  auto filename = take_string_arg(args, command, "filename");
  if (!filename) return std::unexpected(filename.error());
  auto credentials = take_credentials(args, command);
  if (!credentials) return std::unexpected(credentials.error());
  return FileRequestArgs{std::move(*server_url), std::move(*filename), std::move(*credentials)};
}

}  // namespace ambrook
