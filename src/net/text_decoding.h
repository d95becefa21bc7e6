#pragma once

// Decoding of a response body as text by the WHATWG Encoding Standard, with decoders of the
// program's own over the standard's index tables: the same text on every platform.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/text_encoding.h"

namespace ambrook {

// The body as UTF-8 text: the encoding named by the charset parameter of a
// well-formed Content-Type (UTF-8 when there is none or it names none), unless
// a byte order mark selects UTF-8 or UTF-16; the mark is removed and malformed
// sequences become U+FFFD. Never fails.
std::string decode_body_text(std::span<const std::uint8_t> body,
                             std::optional<std::string_view> content_type);

// The bytes decoded by the encoding's decoder as UTF-8, each error one U+FFFD; a byte order
// mark is neither looked for nor removed. The text is allocated once, at its size. Never fails;
// safe on any thread.
std::string decode_text(TextEncoding encoding, std::span<const std::uint8_t> bytes);

}  // namespace ambrook
