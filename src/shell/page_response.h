#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ambrook {

// The answer to one request of the web view for a page file.
struct PageResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // "Content-Type" among them
  std::string body;
};

// Answers a request for an address under the page's origin. Called on the main thread.
using PageServer = std::function<PageResponse(std::string_view request_url)>;

}  // namespace ambrook
