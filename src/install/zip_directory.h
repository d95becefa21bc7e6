#pragma once

// The check that a zip archive's central directory can be read whole before
// anything is unpacked: the reader would take a cut-off archive for whatever
// entries it can still find. Pure logic on the archive's bytes, no I/O.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

// What an entry's local header says, as the reader decodes the entry by it.
struct ZipEntryHeader {
  std::uint16_t flags = 0;   // general-purpose bits; bit 11: the name is UTF-8
  std::uint16_t method = 0;  // compression method
};

inline constexpr std::uint16_t kZipUtf8Flag = 1u << 11;

// The entries' headers in the order in which the seekable reader gives the
// entries: by the place of their local headers, one entry for each place. An
// entry whose local header cannot be found where its record says gets the
// record's own flags and method (the reader fails on it). For an archive that
// check_central_directory accepted; none for one that it refuses.
std::optional<std::vector<ZipEntryHeader>> read_entry_headers(
    std::span<const std::uint8_t> archive);

}  // namespace ambrook
