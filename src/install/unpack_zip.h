#pragma once

// Unpacking of the plug-in's zip archive, held in memory, into a folder.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace ambrook {

// Unpacks every entry, in the archive's order, below `folder` (which exists):
// directory entries as folders, file entries as files (parents created, an
// existing file truncated), the data copied through one 8192-byte buffer. An
// entry whose target would leave `folder` is refused before anything is made
// for it. The first failure ends the unpacking with the command's error text
// ("Failed to read zip file: {}", "Failed to read zip entry: {}", ...); what was
// unpacked before it stays. Blocks the calling thread.
std::expected<void, std::string> unpack_zip(std::span<const std::uint8_t> archive,
                                            const std::filesystem::path& folder);

}  // namespace ambrook
