#include "commands/commands.h"
#include "dctl/dctl_commands.h"
#include "dctl/install_folder.h"
#include "dispatch/arguments.h"

namespace ambrook {

CommandResult run_install_dctl(const CommandPayload& args) {
  constexpr std::string_view kName = "install_dctl";
  auto server_url = take_string_arg(args, kName, "serverUrl");
  if (!server_url) return std::unexpected(server_url.error());
  auto filename = take_string_arg(args, kName, "filename");
  if (!filename) return std::unexpected(filename.error());
  auto credentials = take_credentials(args, kName);
  if (!credentials) return std::unexpected(credentials.error());
  auto installed = install_dctl_file(*server_url, *filename, *credentials, dctl_install_folder());
  if (!installed) return std::unexpected(std::move(installed.error()));
  return nlohmann::json(std::move(*installed));
}

}  // namespace ambrook
