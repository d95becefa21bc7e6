#pragma once

// Where a zip entry is unpacked: pure rules on the entry's name, no I/O.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ambrook {

// Whether the entry's name, as the reader gives it, ends with "/" or "\".
bool is_directory_entry(std::string_view name);

// The entry's target below `folder`: "\" read as "/", empty and "." pieces
// dropped, ".." taking back the piece before it. Fails with the name and a
// short reason when the target would leave `folder` (".." climbing above it, or
// a piece that begins with a drive letter and ":"), and, where the platform
// reserves names (Windows), when a piece names a device or holds a ":"
// (text/windows_names.h).
std::expected<std::filesystem::path, std::string> entry_target_path(
    const std::filesystem::path& folder, std::string_view name);

}  // namespace ambrook
