#pragma once

// File-system steps of the install that report a sys::FileError naming the path.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "sys/platform.h"

namespace ambrook::file_steps {

// Creates the folder and its missing parents one by one, so that a refusal is
// told apart; success when it exists.
std::expected<void, sys::FileError> create_with_parents(const std::filesystem::path& folder);

// The failure, its text naming what could not be done to which path.
sys::FileError named(std::string_view action, const std::filesystem::path& path,
                     const sys::FileError& error);

}  // namespace ambrook::file_steps
