// A DCTL folder listing as a server sends it: the listing reader and the link scan of an index
// page.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dctl/link_scan.h"
#include "dctl/listing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  (void)ambrook::read_dctl_listing(body);
  (void)ambrook::scan_dctl_links(body);
  return 0;
}
