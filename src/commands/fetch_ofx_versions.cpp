/*
 * Implements the fetch_ofx_versions task command. It reads the server, the platform and the
 * credentials, fetches the version catalogue for that platform, and turns each record into JSON.
 */
#include "catalogue/version_catalogue.h"
#include "commands/command_arguments.h"
#include "commands/commands.h"
#include "shell/call_arguments.h"

namespace ambrook {

CommandResult run_fetch_ofx_versions(const CommandPayload& args) {
  constexpr std::string_view kName = "fetch_ofx_versions";
  auto server_url = take_string_arg(args, kName, "serverUrl");
  if (!server_url) return std::unexpected(server_url.error());
  auto platform = take_string_arg(args, kName, "platform");
  if (!platform) return std::unexpected(platform.error());
  auto credentials = take_credentials(args, kName);
  if (!credentials) return std::unexpected(credentials.error());

  auto records = fetch_version_catalogue(*server_url, *platform, *credentials);
  if (!records) return std::unexpected(std::move(records.error()));
  // The list keeps the catalogue's record order, and a catalogue with no records gives an empty
  // JSON array rather than an error.
  nlohmann::json list = nlohmann::json::array();
  for (const PluginVersion& record : *records) list.push_back(to_json(record));
  return list;
}

}  // namespace ambrook
