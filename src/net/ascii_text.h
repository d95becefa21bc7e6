#pragma once

// Small ASCII helpers of the request conventions. Pure.

#include <algorithm>
#include <string>
#include <string_view>

#include "text/percent_coding.h"

namespace ambrook {

inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), ascii_lower);
  return out;
}

using text::append_percent_byte;

}  // namespace ambrook
