#pragma once

// The temporary install folder: one fixed folder in the user's temporary
// folder that holds the unpacked archive and the install script.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace ambrook {

inline constexpr std::string_view TEMP_INSTALL_FOLDER_NAME = "ambrook-ofx-install";

// Removes whatever is at `folder` (a failed removal is ignored) and creates it
// anew with its parents. Fails with "Failed to create temp directory: {}".
std::expected<void, std::string> prepare_temp_install_folder(const std::filesystem::path& folder);

}  // namespace ambrook
