#pragma once

// The temporary install folder: one fixed folder in the user's temporary
// folder that holds the unpacked archive and the install script, and beside it
// the lock file that lets one install run at a time.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "sys/platform.h"

namespace ambrook {

inline constexpr std::string_view TEMP_INSTALL_FOLDER_NAME = "ambrook-ofx-install";
inline constexpr std::string_view INSTALL_LOCK_NAME = "ambrook-ofx-install.lock";

// Takes the install lock, on the lock file INSTALL_LOCK_NAME beside `folder`,
// without waiting; it is held until the returned owner is destroyed, in this
// process as against other instances. Fails with "Failed to install: another
// install is running" while another install holds it.
std::expected<sys::FileLock, std::string> lock_install(const std::filesystem::path& folder);

// Removes whatever is at `folder` and creates it anew with its parents, private
// to the user (sys::create_private_folder). Something there that may not be
// the user's own (sys::check_private_folder) is left alone. Fails with "Failed
// to create temp directory: {}".
std::expected<void, std::string> prepare_temp_install_folder(const std::filesystem::path& folder);

}  // namespace ambrook
