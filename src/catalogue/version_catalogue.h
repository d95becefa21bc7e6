#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/plugin_version.h"
#include "net/credentials.h"
#include "net/http_client.h"

namespace ambrook {

// Fetches the version manifest above the platform folder `server_url` with one
// GET request (Basic authorisation when both credentials are non-empty) and
// gives the records offered for the platform, in the manifest's order; the
// body is read within the transfer limits. The status of the response is not
// looked at. Errors: "Failed to fetch versions: {}", "Failed to read response:
// {}" (the HTTP client's text), "No OFX files found for platform: {}". Blocks
// the calling thread until the reply is read.
std::expected<std::vector<PluginVersion>, std::string> fetch_version_catalogue(
    std::string_view server_url, std::string_view platform, const Credentials& credentials,
    const TransferLimits& limits = TEXT_LIMITS);

}  // namespace ambrook
