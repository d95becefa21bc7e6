#pragma once

// The check of the file name that install_dctl writes below its folder.

#include <expected>
#include <string>
#include <string_view>

namespace ambrook {

// Refuses a name whose target would not lie below the folder it is joined to:
// one that begins with "/" or "\", one that names a drive ("C:..."), and one
// whose ".." pieces (split at "/" and "\") climb above the folder; and a name
// that holds a control character (U+0000 to U+001F, U+007F to U+009F), which
// the file system would cut short at a NUL or refuse. Where the platform
// reserves names (Windows), also a name with a piece that is a device or holds
// a ":" (text/windows_names.h). The error names the file.
std::expected<void, std::string> check_dctl_file_name(std::string_view filename);

}  // namespace ambrook
