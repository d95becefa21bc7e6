#include "commands/commands.h"
#include "dispatch/arguments.h"

namespace ambrook {

CommandResult run_fetch_versions(const CommandPayload& args) {
  constexpr std::string_view kName = "fetch_versions";
  auto server_url = take_string_arg(args, kName, "serverUrl");
  if (!server_url) return std::unexpected(server_url.error());
  auto credentials = take_credentials(args, kName);
  if (!credentials) return std::unexpected(credentials.error());
  return std::unexpected(not_available_yet(kName));
}

}  // namespace ambrook
