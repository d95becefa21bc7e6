#pragma once

// The check that a zip archive's central directory can be read whole before
// anything is unpacked: the reader would take a cut-off archive for whatever
// entries it can still find. Pure logic on the archive's bytes, no I/O.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace ambrook {

// Finds the end record (the Zip64 one too, where the end record points to it)
// and walks every record of the central directory that it describes; gives the
// number of entries. Fails with
// the reader's text: "invalid Zip archive: Could not find central directory
// end", "invalid Zip archive: the central directory is cut off", or, for a
// central directory that is encrypted, "unsupported Zip archive: Password
// required to decrypt file (the central directory is encrypted)".
std::expected<std::uint64_t, std::string> check_central_directory(
    std::span<const std::uint8_t> archive);

}  // namespace ambrook
