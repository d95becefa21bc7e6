#pragma once

// Unpacking of a zip archive held in memory on several threads, with the
// outcome of unpacking every entry in turn on one thread.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "install/zip_directory.h"

namespace ambrook {

// Unpacks the archive below `folder` as unpack_zip does on one thread. The
// calling thread reads every header in the archive's order and does there all
// that decides the outcome: the checks of each entry, its target, its folders
// and the creation of each file (so that a file where a folder is, a folder
// where a file is, and a later entry replacing an earlier one's file all come
// out as in turn). `writers` threads (at least 1), each with a reader of its
// own over `archive`, then write the files' content through the same 8192-byte
// buffer per entry. On failures, the error of the first failing entry in the
// archive's order; no entry after it is handed out. Expects a checked central
// directory with at least one entry, its entries' local headers (read_entry_headers), and a sys::Utf8ThreadScope held by the
// calling thread. Blocks the calling thread until every writer has ended.
std::expected<void, std::string> unpack_in_parallel(std::span<const std::uint8_t> archive,
                                                    std::span<const ZipEntryHeader> headers,
                                                    const std::filesystem::path& folder,
                                                    unsigned writers);

}  // namespace ambrook
