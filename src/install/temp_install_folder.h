#pragma once

// The temporary install folder: one fixed folder in the user's temporary
// folder that holds the unpacked archive and the install script, and beside it
// the lock file that lets one install of the user run at a time; and the lock
// on the OFX folder itself, which keeps installs of different users apart.

#include <expected>
#include <filesystem>
#include <optional>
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

// Takes the install lock on the OFX folder itself (sys::FileLock::try_lock_folder),
// creating the folder first where the user may, without waiting. None when the
// folder is not there and cannot be made: then only the install script can
// change it, and that takes the lock itself. Fails with "Failed to install:
// another install is running" while another install, or an install script it
// started, holds it.
std::expected<std::optional<sys::FileLock>, std::string> lock_ofx_folder(
    const std::filesystem::path& ofx_folder);

// Removes whatever is at `folder` and creates it anew with its parents, private
// to the user (sys::create_private_folder). Something there that may not be
// the user's own (sys::check_private_folder) is left alone. Fails with "Failed
// to create temp directory: {}".
std::expected<void, std::string> prepare_temp_install_folder(const std::filesystem::path& folder);

}  // namespace ambrook
