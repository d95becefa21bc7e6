#pragma once

// Unpacking of the plug-in's zip archive, held in memory, into a folder.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace ambrook {

// Unpacks every entry, in the archive's order, below `folder` (which exists):
// directory entries as folders, file entries as files (parents created, an
// existing file truncated), the data copied through one 8192-byte buffer. An
// entry stored as a link becomes a file that holds the link's target text;
// nothing is made a link; its target is read as the entry's name is (UTF-8
// with the UTF-8 flag, code page 437 without). Entries stored or compressed
// with deflate, bzip2 or zstd are unpacked; an entry of any other method fails
// when it is opened. An archive whose central directory cannot be read
// whole is refused before anything is unpacked (check_central_directory); an
// entry with an empty name, or whose target would leave `folder`, is refused
// before anything is made for it. The first failure ends the unpacking with
// the command's error text ("Failed to read zip file: {}", "Failed to read zip
// entry: {}", ...); what was unpacked before it stays. Blocks the calling
// thread.
//
// `threads` is how many threads write the files: 1 unpacks every entry in
// turn on the calling thread, the reference order; more give the same tree and
// the same result (on a failure, the first failing entry's error; what was
// unpacked besides may differ); 0 picks by the archive (unpack_thread_count).
std::expected<void, std::string> unpack_zip(std::span<const std::uint8_t> archive,
                                            const std::filesystem::path& folder,
                                            unsigned threads = 0);

// The threads for an archive of that size and number of entries: one for a
// small archive or few entries, else one per 16 KiB of an entry's average
// size, at most one per hardware thread and at most 4.
unsigned unpack_thread_count(std::size_t archive_bytes, std::uint64_t entries);

}  // namespace ambrook
