#pragma once

#include <string_view>

namespace ambrook {

// Whether the pattern matches the whole text. "*" matches any run of characters,
// the empty run and runs holding "/" included; every other character matches
// only itself, case-sensitively.
bool wildcard_match(std::string_view pattern, std::string_view text);

}  // namespace ambrook
