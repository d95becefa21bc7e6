/*
 * Fetches the archive into memory in three checked steps (the GET, the status check and the body
 * read), each failure wrapped in its own message, and returns the body whole.
 */
#include "install/download.h"

#include <fmt/format.h>

#include "net/authorised_get.h"
#include "net/http_client.h"

namespace ambrook {

std::expected<std::vector<std::uint8_t>, std::string> download_archive(
    const ArchiveRequest& request, const TransferLimits& limits) {
  auto response =
      send_get(join_file_url(request.server_url, request.filename), request.credentials, limits);
  if (!response)
    return std::unexpected(fmt::format("Failed to download file: {}", response.error()));
  int status = response->status();
  // A status outside 200-299 ends the download here, so no body is read from it.
  if (status < 200 || status > 299) {
    return std::unexpected(fmt::format("Download failed with status: {}", status_text(status)));
  }
  auto body = read_body_bytes(*response);
  if (!body) return std::unexpected(fmt::format("Failed to read file data: {}", body.error()));
  return body;
}

}  // namespace ambrook
