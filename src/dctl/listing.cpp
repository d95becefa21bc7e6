/*
 * Tries the body as a JSON list of names, and otherwise scans it as an index page.
 */
#include "dctl/listing.h"

#include "dctl/link_scan.h"
#include "manifest/version_manifest.h"

namespace ambrook {

std::expected<std::vector<std::string>, std::string> read_dctl_listing(std::string_view body) {
  if (auto list = read_file_name_list(body)) return std::move(*list);
  auto names = scan_dctl_links(body);
  // Only the scanned form turns an empty result into an error.
  if (names && names->empty()) return std::unexpected("No DCTL files found on server");
  return names;
}

}  // namespace ambrook
