#pragma once

#include <string>
#include <string_view>

namespace ambrook::win32 {

// UTF-16 of a UTF-8 text; invalid sequences become U+FFFD.
std::wstring to_wide(std::string_view text);
// UTF-8 of a UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace ambrook::win32
