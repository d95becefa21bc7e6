#pragma once

#include <string>
#include <string_view>

namespace ambrook::text {

// Decodes every "%" followed by two hexadecimal digits into that byte; every
// other byte, a "%" without two digits after it and "+" included, is copied.
// The result may be any bytes.
std::string percent_decode_bytes(std::string_view text);

}  // namespace ambrook::text
