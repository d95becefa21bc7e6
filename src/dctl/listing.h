#pragma once

// A DCTL folder listing: a JSON list of file names, or the folder's index page.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ambrook {

// A body that is one JSON array of strings gives those strings as they stand:
// in file order, repeats and any text included, an empty array giving an empty
// list. Any other body is scanned as an index page (scan_dctl_links), and fails
// with "No DCTL files found on server" when it links no DCTL file. Pure.
std::expected<std::vector<std::string>, std::string> read_dctl_listing(std::string_view body);

}  // namespace ambrook
