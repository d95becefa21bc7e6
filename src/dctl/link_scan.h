#pragma once

// The HTML form of a DCTL folder listing: the index page of the folder.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace ambrook {

// The DCTL file names linked from an index page: every <a href="..."> value up
// to its last ".dctl" or ".dctle" ending, except links that begin with "http"
// or "../", percent-decoded (a link whose decoded bytes are not UTF-8 stays as
// written). Each name once, in ascending byte order; empty when none is found.
// Fails only when the link pattern cannot be compiled or matched.
std::expected<std::vector<std::string>, std::string> scan_dctl_links(std::string_view page);

}  // namespace ambrook
