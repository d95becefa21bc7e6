#pragma once

// The page files as a window backend serves them under the page's origin.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/assets/asset_table.h"

namespace ambrook {

// What the page scheme sends for one request of the web view.
struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // "Content-Type" among them
  std::vector<std::uint8_t> body;
};

// Answers a request for an address under the page's origin. Called on the main thread.
using PageServer = std::function<SchemeResponse(std::string_view request_url)>;

// Serves the page files under the page's origin with the content security
// policy (none when empty). The files must outlive the server.
PageServer embedded_page_server(const AssetTable* page_files, std::string content_security_policy);

}  // namespace ambrook
