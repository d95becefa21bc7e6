#pragma once

// UTF-8 decoding and encoding by the rules of RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ambrook::text {

struct DecodedChar {
  char32_t code_point = 0;
  std::size_t length = 0;  // bytes taken from the text
};

// The character that starts at byte `at` (at < text.size()); none when the
// bytes there are no well-formed UTF-8 sequence.
std::optional<DecodedChar> decode_utf8_at(std::string_view text, std::size_t at);

// The character that ends right before byte `end` (end > 0), found by walking
// back over continuation bytes; none when no well-formed sequence ends there.
std::optional<DecodedChar> decode_utf8_before(std::string_view text, std::size_t end);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

bool is_valid_utf8(std::string_view text);

inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// The bytes as valid UTF-8: each maximal subpart of a malformed sequence becomes
// U+FFFD, as the WHATWG Encoding Standard decodes. A byte order mark is kept.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace ambrook::text
