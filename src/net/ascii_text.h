#pragma once

// Small ASCII helpers of the request conventions. Pure.

#include <algorithm>
#include <string>
#include <string_view>

namespace ambrook {

inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), ascii_lower);
  return out;
}

// Appends "%" and the byte's two upper-case hexadecimal digits.
inline void append_percent_byte(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

}  // namespace ambrook
