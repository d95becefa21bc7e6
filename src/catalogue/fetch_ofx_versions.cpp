/*
 * Fetches the manifest with a fresh HTTP client and optional Basic credentials, reads the body
 * within the given limits and turns it into records for the platform. Each failing step returns a
 * prefixed message, and an empty record list also counts as an error. The steps match
 * fetch_version_catalogue, but credentials come as two separate optionals.
 */
#include "catalogue/fetch_ofx_versions.h"

#include <fmt/format.h>

#include "catalogue/catalogue_steps.h"
#include "net/http_client.h"

namespace ambrook {

std::expected<std::vector<PluginVersion>, std::string> fetch_ofx_versions(
    std::string_view server_url, std::string_view platform,
    const std::optional<std::string>& username, const std::optional<std::string>& password,
    const TransferLimits& limits) {
  HttpClient client = create_http_client();
  HttpRequest request = http_get(client, derive_manifest_url(server_url, platform));
  apply_basic_auth(request, username, password);
  auto response = send_request(std::move(request), limits);
  if (!response) {
    return std::unexpected(fmt::format("Failed to fetch versions: {}", response.error()));
  }
  auto body = read_body_text(*response);
  if (!body) return std::unexpected(fmt::format("Failed to read response: {}", body.error()));

  // The response status is never checked, so the body of an error reply is parsed like a manifest.
  std::vector<PluginVersion> records = plugin_versions_from_manifest(*body, platform);
  if (records.empty()) {
    return std::unexpected(fmt::format("No OFX files found for platform: {}", platform));
  }
  return records;
}

}  // namespace ambrook
