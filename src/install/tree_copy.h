#pragma once

// The copy of a folder tree on several threads, with the outcome of
// copy_dir_recursive on one.

#include <cstddef>
#include <expected>
#include <filesystem>

#include "sys/platform.h"

namespace ambrook {

// Copies the source folder's tree into the target folder as copy_dir_recursive
// does: the calling thread first walks the source in the same order and makes
// every target folder, then `threads` threads (the calling one among them)
// copy the files. The first failure in copy_dir_recursive's order is returned;
// no file after it is begun; what was copied stays. 1 is copy_dir_recursive
// itself; 0 picks by the number of files (copy_thread_count). Blocks the
// calling thread until every copy has ended.
std::expected<void, sys::FileError> copy_tree(const std::filesystem::path& source,
                                              const std::filesystem::path& target,
                                              unsigned threads = 0);

// The threads for copying that many files: one for a few, else one per
// hardware thread, at most 4.
unsigned copy_thread_count(std::size_t files);

}  // namespace ambrook
