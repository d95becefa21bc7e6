#pragma once

// UTF-8 helpers of the text decoders. Pure.

#include <cstdint>
#include <span>
#include <string>

namespace ambrook {

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

// Decodes UTF-8 with each maximal subpart of a malformed sequence replaced by
// U+FFFD, as the WHATWG Encoding Standard does. A byte order mark is kept.
std::string decode_utf8(std::span<const std::uint8_t> bytes);

}  // namespace ambrook
