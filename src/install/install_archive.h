#pragma once

// The install from the downloaded archive on: temporary install folder,
// unpacking, direct or elevated install, success text.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "install/bundle_install.h"

namespace ambrook {

// Prepares `temp_folder`, unpacks `archive` into it and installs its bundle
// into `ofx_folder` (install_unpacked_bundle). Returns the success text or the
// command's error text. Blocks the calling thread, the elevated run included.
std::expected<std::string, std::string> install_archive(std::span<const std::uint8_t> archive,
                                                        const std::filesystem::path& temp_folder,
                                                        const std::filesystem::path& ofx_folder,
                                                        std::string_view filename,
                                                        const ElevatedLauncher& launch);

}  // namespace ambrook
