/*
 * Runs the same fetch, read and parse steps as fetch_ofx_versions, but the credentials arrive as
 * one Credentials value and the request goes through send_get.
 */
#include "catalogue/version_catalogue.h"

#include <fmt/format.h>

#include "catalogue/catalogue_steps.h"
#include "net/authorised_get.h"

namespace ambrook {

std::expected<std::vector<PluginVersion>, std::string> fetch_version_catalogue(
    std::string_view server_url, std::string_view platform, const Credentials& credentials,
    const TransferLimits& limits) {
  auto response = send_get(derive_manifest_url(server_url, platform), credentials, limits);
  if (!response) {
    return std::unexpected(fmt::format("Failed to fetch versions: {}", response.error()));
  }
  auto body = read_body_text(*response);
  // The three error messages match fetch_ofx_versions word for word, so both functions report
  // failures with identical text.
  if (!body) return std::unexpected(fmt::format("Failed to read response: {}", body.error()));

  std::vector<PluginVersion> records = plugin_versions_from_manifest(*body, platform);
  if (records.empty()) {
    return std::unexpected(fmt::format("No OFX files found for platform: {}", platform));
  }
  return records;
}

}  // namespace ambrook
