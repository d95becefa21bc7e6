// The three readers of the version manifest on one text, as the catalogue tries them.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "manifest/version_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ambrook::read_ofx_versions_new(text);
  (void)ambrook::read_ofx_versions_old(text);
  (void)ambrook::read_file_name_list(text);
  return 0;
}
