#include "commands/commands.h"
#include "dispatch/arguments.h"

namespace ambrook {

CommandResult run_install_ofx(const CommandPayload& args) {
  constexpr std::string_view kName = "install_ofx";
  auto server_url = take_string_arg(args, kName, "serverUrl");
  if (!server_url) return std::unexpected(server_url.error());
  auto filename = take_string_arg(args, kName, "filename");
  if (!filename) return std::unexpected(filename.error());
  auto credentials = take_credentials(args, kName);
  if (!credentials) return std::unexpected(credentials.error());
  return std::unexpected(not_available_yet(kName));
}

}  // namespace ambrook
