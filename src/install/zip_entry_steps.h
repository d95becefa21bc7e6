#pragma once

// The steps of unpacking one zip entry, shared by the unpacking on the calling
// thread and the one on several threads: opening a reader, reading headers,
// the checks that decide an entry's target, making its folder or file, and
// writing its content. A reader belongs to one thread at a time, which must
// hold a sys::Utf8ThreadScope while it reads headers.

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "install/zip_directory.h"
#include "sys/platform.h"

namespace ambrook::zip_steps {

struct ArchiveFree {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveFree>;

// The one buffer through which an entry's data is copied.
using DataBuffer = std::array<std::byte, 8192>;

// A reader of the archive held in `bytes` (which must outlive it), through its
// central directory only; names without the UTF-8 flag are read as code page
// 437. Fails with "Failed to read zip file: {}".
std::expected<ArchiveReader, std::string> open_reader(std::span<const std::uint8_t> bytes);

// The next entry's header in the archive's order, or nullptr at its end.
// `first` marks the first read, which also reads the central directory: its
// failure is "Failed to read zip file: {}", a later one "Failed to read zip
// entry: {}".
std::expected<archive_entry*, std::string> next_header(archive* reader, bool first);

// Where an entry goes, decided from its header alone.
struct EntryTarget {
  std::filesystem::path path;
  bool directory = false;
};

// The header of the entry at `index` of the archive's order in `headers`
// (read_entry_headers), or a default one past their end.
ZipEntryHeader header_at(std::span<const ZipEntryHeader> headers, std::uint64_t index);

// The checks that decide an entry's target below `folder`: a name that reads as
// text and is not empty, no encryption, a compression method that the program
// reads (stored, deflate, bzip2, zstd; by the entry's local `header`), a target
// inside `folder`, and for a file entry a target other than `folder` itself.
// Fails with the command's error text ("Failed to read zip entry: {}").
std::expected<EntryTarget, std::string> entry_target(archive_entry* entry,
                                                     const ZipEntryHeader& header,
                                                     const std::filesystem::path& folder);

// A directory entry's folder, with its missing parents ("Failed to create
// directory {}: {}").
std::expected<void, std::string> make_folder(const std::filesystem::path& target);

// The parent folders that an unpacking has found or made. Nothing of an
// unpacking removes a folder, so each is looked up once.
using KnownFolders = std::set<std::filesystem::path::string_type>;

// A file entry's parent folder, with its missing parents, when nothing is
// there ("Failed to create parent directory {}: {}"); `known` spares the
// look-up of one found before.
std::expected<void, std::string> make_parent(const std::filesystem::path& target,
                                             KnownFolders& known);

// A file entry's file, created or truncated ("Failed to create file {}: {}").
std::expected<sys::OutputFile, std::string> create_file(const std::filesystem::path& target);

// The first read of the current entry's data into `buffer`: the count read, or
// the command's error text when the reader cannot decompress the entry's
// method. Any other read failure is reported by write_content.
std::expected<la_ssize_t, std::string> start_data(archive* reader, DataBuffer& buffer);

// Writes the current entry's content into `file`: a link's target text (read
// as UTF-8 where `header` has the UTF-8 flag, else as code page 437), or else
// its data from the first read on, through `buffer` ("Failed to write file:
// {}", a mismatched checksum giving "Invalid checksum").
std::expected<void, std::string> write_content(archive* reader, archive_entry* entry,
                                               const ZipEntryHeader& header, sys::OutputFile& file,
                                               DataBuffer& buffer, la_ssize_t first);

}  // namespace ambrook::zip_steps
