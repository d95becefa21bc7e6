#pragma once

// Code page 437, the zip format's own code page for names without the UTF-8
// flag. Pure.

#include <optional>
#include <string>
#include <string_view>

namespace ambrook::text {

// The code page 437 bytes of a UTF-8 text that was decoded from them (0x00 to
// 0x7F as ASCII, 0x80 to 0xFF by the code page's table); none when the text is
// no valid UTF-8 or holds a character that the code page lacks.
std::optional<std::string> encode_code_page_437(std::string_view utf8);

}  // namespace ambrook::text
