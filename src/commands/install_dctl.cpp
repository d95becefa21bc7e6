/*
 * Implements the install_dctl task command. It reads serverUrl, filename and credentials in one
 * step, then writes that file into the fixed DCTL install folder and returns the success message
 * as a JSON string.
 */
#include "commands/command_arguments.h"
#include "commands/commands.h"
#include "dctl/dctl_commands.h"
#include "dctl/install_folder.h"

namespace ambrook {

CommandResult run_install_dctl(const CommandPayload& args) {
  constexpr std::string_view kName = "install_dctl";
  auto request = take_file_request_args(args, kName);
  if (!request) return std::unexpected(request.error());
  auto installed = install_dctl_file(request->server_url, request->filename, request->credentials,
                                     dctl_install_folder());
  if (!installed) return std::unexpected(std::move(installed.error()));
  return nlohmann::json(std::move(*installed));
}

}  // namespace ambrook
