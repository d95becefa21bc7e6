#pragma once

// Decoding of a response body as text by the WHATWG Encoding Standard.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace ambrook {

// The body as UTF-8 text: the encoding named by the charset parameter of a
// well-formed Content-Type (UTF-8 when there is none or it names none), unless
// a byte order mark selects UTF-8 or UTF-16; the mark is removed and malformed
// sequences become U+FFFD. Never fails.
std::string decode_body_text(std::span<const std::uint8_t> body,
                             std::optional<std::string_view> content_type);

}  // namespace ambrook
