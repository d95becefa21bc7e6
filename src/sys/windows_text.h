#pragma once

// Texts of the Windows API in UTF-16, from and to the program's UTF-8. Windows only.

#include <string>
#include <string_view>

namespace ambrook::sys {

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view text);
// An unpaired surrogate becomes U+FFFD.
std::string to_utf8(std::wstring_view text);

}  // namespace ambrook::sys
