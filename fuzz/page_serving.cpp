// The answer to a request of the web view from the program's own page files.
// Input: the content security policy on the first line (see header_line.h), the request URL after
// it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "header_line.h"
#include "shell/assets/serve_page_file.h"

namespace {

// The program's page origin.
constexpr std::string_view kOrigin = "ambrook://localhost";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [policy, url] = ambrook::fuzz::split_header_line(data, size);
  std::uint64_t drawn = 0;
  (void)ambrook::serve_page_file(ambrook::embedded_page_files(), kOrigin, policy, url,
                                 [&drawn] { return ++drawn; });
  return 0;
}
