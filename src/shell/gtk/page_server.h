#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ambrook::gtk {

// What the page scheme sends for one request of the web view.
struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // "Content-Type" among them
  std::vector<std::uint8_t> body;
};

// Answers a request for an address under the page's origin. Called on the main thread.
using PageServer = std::function<SchemeResponse(std::string_view request_url)>;

}  // namespace ambrook::gtk
