/*
 * Implements the fetch_versions task command. It reads serverUrl and the optional credentials,
 * then returns the server's DCTL listing as a JSON array of names.
 */
#include "commands/command_arguments.h"
#include "commands/commands.h"
#include "dctl/dctl_commands.h"
#include "shell/call_arguments.h"

namespace ambrook {

CommandResult run_fetch_versions(const CommandPayload& args) {
  constexpr std::string_view kName = "fetch_versions";
  auto server_url = take_string_arg(args, kName, "serverUrl");
  if (!server_url) return std::unexpected(server_url.error());
  auto credentials = take_credentials(args, kName);
  if (!credentials) return std::unexpected(credentials.error());
  auto names = fetch_dctl_listing(*server_url, *credentials);
  // Listing errors already carry their full text, so they are passed on without a prefix.
  if (!names) return std::unexpected(std::move(names.error()));
  return nlohmann::json(std::move(*names));
}

}  // namespace ambrook
