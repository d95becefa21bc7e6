#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ambrook {

// "v" followed by the text.
std::string prefix_with_v(std::string_view text);

// The version of the plug-in bundle installed in `ofx_folder`: the
// CFBundleShortVersionString of Contents/Info.plist with "v" put in front, else
// the trimmed Contents/version.txt (with "v" put in front unless it begins
// with "v" or "V"), else "installed". A version file counts only when it is a
// regular file (links followed) of at most 1 MiB; anything else is passed over
// without waiting on it. Fails with "Vornix OFX plugin not installed" when
// nothing exists at the bundle's path. Reads only; any thread.
std::expected<std::string, std::string> get_installed_ofx_version(
    const std::filesystem::path& ofx_folder);

}  // namespace ambrook
