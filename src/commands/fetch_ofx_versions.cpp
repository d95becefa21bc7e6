#include "catalogue/fetch_ofx_versions.h"

#include "commands/commands.h"
#include "dispatch/arguments.h"

namespace ambrook {

CommandResult run_fetch_ofx_versions(const CommandPayload& args) {
  constexpr std::string_view kName = "fetch_ofx_versions";
  auto server_url = take_string_arg(args, kName, "serverUrl");
  if (!server_url) return std::unexpected(server_url.error());
  auto platform = take_string_arg(args, kName, "platform");
  if (!platform) return std::unexpected(platform.error());
  auto credentials = take_credentials(args, kName);
  if (!credentials) return std::unexpected(credentials.error());

  auto records =
      fetch_ofx_versions(*server_url, *platform, credentials->username, credentials->password);
  if (!records) return std::unexpected(std::move(records.error()));
  nlohmann::json list = nlohmann::json::array();
  for (const PluginVersion& record : *records) list.push_back(to_json(record));
  return list;
}

}  // namespace ambrook
