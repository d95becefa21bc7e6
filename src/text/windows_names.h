#pragma once

// The file names that Windows reads as something else than a plain file in
// the folder they are joined to. Pure.

#include <string_view>

namespace ambrook::text {

enum class WindowsNameFault {
  kNone,
  kDevice,  // a DOS device: CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, COM/LPT with ¹ ² ³
  kColon,   // a ":": a root name ("C:", "1:") or an alternate data stream ("x:stream")
};

// What Windows makes of one piece of a path (UTF-8, no separators): a device
// name counts in any case, with any extension and with trailing blanks or dots
// ("com1", "NUL .dctl", "aux.tar.gz", "LPT1.").
WindowsNameFault windows_name_fault(std::string_view piece);

}  // namespace ambrook::text
