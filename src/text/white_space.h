#pragma once

#include <string_view>

namespace ambrook::text {

// Whether the character has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The UTF-8 text without White_Space characters at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace ambrook::text
