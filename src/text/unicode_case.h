#pragma once

#include <string>
#include <string_view>

namespace ambrook::text {

// The full Unicode lower-case mapping of a UTF-8 text, character by character
// (U+0130 becomes "i" and U+0307), with the final-sigma rule: a capital sigma
// that ends a word becomes U+03C2. No language-specific rule applies. Bytes
// that are not well-formed UTF-8 are copied unchanged.
std::string to_lower(std::string_view text);

}  // namespace ambrook::text
