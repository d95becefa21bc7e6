#include "install/download.h"

#include <fmt/format.h>

#include "net/http_client.h"

namespace ambrook {

std::expected<std::vector<std::uint8_t>, std::string> download_archive(
    const ArchiveRequest& request, const TransferLimits& limits) {
  std::string url = join_file_url(request.server_url, request.filename);
  HttpClient client = create_http_client();
  HttpRequest get = http_get(client, std::move(url));
  apply_basic_auth(get, request.username, request.password);
  auto response = send_request(std::move(get), limits);
  if (!response)
    return std::unexpected(fmt::format("Failed to download file: {}", response.error()));
  int status = response->status();
  if (status < 200 || status > 299) {
    return std::unexpected(fmt::format("Download failed with status: {}", status_text(status)));
  }
  auto body = read_body_bytes(*response);
  if (!body) return std::unexpected(fmt::format("Failed to read file data: {}", body.error()));
  return body;
}

}  // namespace ambrook
