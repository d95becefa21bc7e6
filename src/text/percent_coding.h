#pragma once

// Percent-encoding of bytes in URLs. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace ambrook::text {

// Decodes every "%" followed by two hexadecimal digits into that byte; every
// other byte, a "%" without two digits after it and "+" included, is copied.
// The result may be any bytes.
std::string percent_decode_bytes(std::string_view text);

// The same decoding; none when the decoded bytes are not valid UTF-8.
std::optional<std::string> percent_decode_utf8(std::string_view text);

// Appends "%" and the byte's two upper-case hexadecimal digits.
void append_percent_byte(std::string& out, unsigned char byte);

}  // namespace ambrook::text
