#pragma once

// The download of the plug-in's archive.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "net/credentials.h"
#include "net/http_client.h"

namespace ambrook {

struct ArchiveRequest {
  std::string server_url;
  std::string filename;
  Credentials credentials;
};

// GETs join_file_url(server_url, filename) with Basic authorisation when both
// credentials are non-empty, and returns the whole body, within the transfer
// limits. Fails with "Failed to download file: {}", "Download failed with
// status: {}" (a status outside 200-299) or "Failed to read file data: {}".
// Writes nothing to disk.
std::expected<std::vector<std::uint8_t>, std::string> download_archive(
    const ArchiveRequest& request, const TransferLimits& limits = ARCHIVE_LIMITS);

}  // namespace ambrook
