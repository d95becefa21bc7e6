#include "install/unpack_zip.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "install/entry_target.h"
#include "install/parallel_unpack.h"
#include "install/zip_directory.h"
#include "install/zip_entry_steps.h"
#include "install/zip_entry_text.h"
#include "sys/platform.h"
#include "text/code_page_437.h"
#include "text/utf8.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;

std::string reader_text(archive* reader) {
  const char* text = archive_error_string(reader);
  return text != nullptr ? text : "unknown error";
}

std::string invalid(archive* reader) {
  return fmt::format("invalid Zip archive: {}", reader_text(reader));
}

constexpr std::string_view kUnsupportedMethod =
    "Failed to read zip entry: unsupported Zip archive: Compression method not supported";

bool names_unsupported_method(archive* reader) {
  return reader_text(reader).starts_with("Unsupported ZIP compression method");
}

// The reader's text for a failed read of entry data.
std::string data_failure(archive* reader) {
  if (reader_text(reader).starts_with("ZIP bad CRC")) return "Invalid checksum";
  return invalid(reader);
}

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflate = 8;
constexpr std::uint16_t kBzip2 = 12;
constexpr std::uint16_t kZstd = 93;

bool is_supported_method(std::uint16_t method) {
  return method == kStored || method == kDeflate || method == kBzip2 || method == kZstd;
}

// A link's target text, read as the entry's name is: the reader decodes every target by the
// header code page (437) and never as UTF-8, so a target flagged UTF-8 is taken back to its
// bytes and read as UTF-8.
std::string link_text(archive_entry* entry, const ZipEntryHeader& header) {
  std::string target = link_target(entry);
  if ((header.flags & kZipUtf8Flag) == 0) return target;
  auto bytes = text::encode_code_page_437(target);
  return bytes ? text::to_valid_utf8(*bytes) : target;
}

std::expected<void, std::string> write_data(archive* reader, sys::OutputFile& file,
                                            zip_steps::DataBuffer& buffer, la_ssize_t first) {
  for (la_ssize_t got = first;; got = archive_read_data(reader, buffer.data(), buffer.size())) {
    if (got < 0) return std::unexpected(data_failure(reader));
    if (got == 0) return {};
    if (auto put = file.write(std::span(buffer.data(), static_cast<std::size_t>(got))); !put) {
      return put;
    }
  }
}

std::expected<void, std::string> write_text(sys::OutputFile& file, std::string_view text) {
  return file.write(std::as_bytes(std::span(text.data(), text.size())));
}

}  // namespace

namespace zip_steps {

std::expected<ArchiveReader, std::string> open_reader(std::span<const std::uint8_t> bytes) {
  ArchiveReader reader(archive_read_new());
  if (!reader) return std::unexpected("Failed to read zip file: out of memory");
  // Only through the central directory: the streaming reader would take the entries it finds
  // in an archive whose directory is gone.
  archive_read_support_format_zip_seekable(reader.get());
  // Names without the UTF-8 flag are in code page 437, the zip format's own.
  archive_read_set_options(reader.get(), "zip:hdrcharset=CP437");
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return std::unexpected(fmt::format("Failed to read zip file: {}", invalid(reader.get())));
  }
  return reader;
}

std::expected<archive_entry*, std::string> next_header(archive* reader, bool first) {
  archive_entry* entry = nullptr;
  int status = archive_read_next_header(reader, &entry);
  if (status == ARCHIVE_EOF) return nullptr;
  // The first header read also reads the central directory. A link's target is read with
  // its header, so a method the reader cannot decompress there fails here.
  if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
    if (names_unsupported_method(reader)) return std::unexpected(std::string(kUnsupportedMethod));
    return std::unexpected(
        fmt::format("Failed to read zip {}: {}", first ? "file" : "entry", invalid(reader)));
  }
  return entry;
}

ZipEntryHeader header_at(std::span<const ZipEntryHeader> headers, std::uint64_t index) {
  // The reader gives one entry for each place of a local header, so none lacks a header.
  return index < headers.size() ? headers[index] : ZipEntryHeader{};
}

std::expected<EntryTarget, std::string> entry_target(archive_entry* entry,
                                                     const ZipEntryHeader& header,
                                                     const fs::path& folder) {
  const std::optional<std::string> raw_name = entry_name(entry);
  if (!raw_name) {
    return std::unexpected(
        "Failed to read zip entry: invalid Zip archive: an entry's name is not valid text");
  }
  if (archive_entry_is_encrypted(entry)) {
    return std::unexpected(
        "Failed to read zip entry: unsupported Zip archive: Password required to decrypt file");
  }
  // The reader's build may decompress more methods (LZMA, XZ, PPMd) than the program reads.
  if (!is_supported_method(header.method)) return std::unexpected(std::string(kUnsupportedMethod));
  const std::string_view name = *raw_name;
  if (name.empty()) return std::unexpected("Failed to read zip entry: an entry's name is empty");
  auto target = entry_target_path(folder, name);
  if (!target) return std::unexpected(fmt::format("Failed to read zip entry: {}", target.error()));
  const bool directory = is_directory_entry(name);
  if (!directory && *target == folder) {
    return std::unexpected(
        fmt::format("Failed to read zip entry: {} names the install folder itself", name));
  }
  return EntryTarget{std::move(*target), directory};
}

std::expected<void, std::string> make_folder(const fs::path& target) {
  if (auto created = sys::create_folders(target); !created) {
    return std::unexpected(
        fmt::format("Failed to create directory {}: {}", sys::path_text(target), created.error()));
  }
  return {};
}

std::expected<void, std::string> make_parent(const fs::path& target, KnownFolders& known) {
  const fs::path parent = target.parent_path();
  if (known.contains(parent.native())) return {};
  if (!sys::path_exists(parent)) {
    if (auto created = sys::create_folders(parent); !created) {
      return std::unexpected(fmt::format("Failed to create parent directory {}: {}",
                                         sys::path_text(parent), created.error()));
    }
  }
  known.insert(parent.native());
  return {};
}

std::expected<sys::OutputFile, std::string> create_file(const fs::path& target) {
  auto file = sys::OutputFile::create(target);
  if (!file) {
    return std::unexpected(
        fmt::format("Failed to create file {}: {}", sys::path_text(target), file.error()));
  }
  return file;
}

std::expected<la_ssize_t, std::string> start_data(archive* reader, DataBuffer& buffer) {
  // The first read tells an entry that cannot be opened (its compression
  // method is unknown) from one whose data fails later.
  la_ssize_t first = archive_read_data(reader, buffer.data(), buffer.size());
  if (first == ARCHIVE_FAILED && names_unsupported_method(reader)) {
    return std::unexpected(std::string(kUnsupportedMethod));
  }
  return first;
}

std::expected<void, std::string> write_content(archive* reader, archive_entry* entry,
                                               const ZipEntryHeader& header, sys::OutputFile& file,
                                               DataBuffer& buffer, la_ssize_t first) {
  // A link's stored data is its target text, which the reader gives apart from the data. It
  // becomes the file's content: nothing is ever made a link, which could point anywhere.
  auto written = archive_entry_filetype(entry) == AE_IFLNK
                     ? write_text(file, link_text(entry, header))
                     : write_data(reader, file, buffer, first);
  if (!written) return std::unexpected(fmt::format("Failed to write file: {}", written.error()));
  return {};
}

}  // namespace zip_steps

namespace {

using namespace zip_steps;

std::expected<void, std::string> unpack_file(archive* reader, archive_entry* entry,
                                             const ZipEntryHeader& header, const fs::path& target,
                                             DataBuffer& buffer, KnownFolders& parents) {
  auto first = start_data(reader, buffer);
  if (!first) return std::unexpected(first.error());
  if (auto parent = make_parent(target, parents); !parent) return parent;
  auto file = create_file(target);
  if (!file) return std::unexpected(file.error());
  return write_content(reader, entry, header, *file, buffer, *first);
}

// The reference order: every entry in turn, on the calling thread.
std::expected<void, std::string> unpack_in_order(std::span<const std::uint8_t> bytes,
                                                 std::span<const ZipEntryHeader> headers,
                                                 const fs::path& folder) {
  auto reader = open_reader(bytes);
  if (!reader) return std::unexpected(reader.error());
  DataBuffer buffer;
  KnownFolders parents;
  for (std::uint64_t index = 0;; ++index) {
    auto entry = next_header(reader->get(), index == 0);
    if (!entry) return std::unexpected(entry.error());
    if (*entry == nullptr) return {};
    const ZipEntryHeader header = header_at(headers, index);
    auto target = entry_target(*entry, header, folder);
    if (!target) return std::unexpected(target.error());
    auto unpacked = target->directory
                        ? make_folder(target->path)
                        : unpack_file(reader->get(), *entry, header, target->path, buffer, parents);
    if (!unpacked) return unpacked;
  }
}

}  // namespace

unsigned unpack_thread_count(std::size_t archive_bytes, std::uint64_t entries) {
  // Below these, starting readers costs more than it gains.
  constexpr std::size_t kSmallArchive = 1u << 20;
  constexpr std::uint64_t kFewEntries = 16;
  // Every reader reads each header up to its last entry, and the C library's time conversion
  // of each header takes one lock of the whole process: past these, more readers only wait.
  constexpr std::uint64_t kEntryBytesPerThread = 16 << 10;
  constexpr unsigned kMostThreads = 4;
  if (archive_bytes < kSmallArchive || entries < kFewEntries) return 1;
  const std::uint64_t by_size = archive_bytes / entries / kEntryBytesPerThread;
  const unsigned most = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  return static_cast<unsigned>(std::clamp<std::uint64_t>(by_size, 1, most));
}

std::expected<void, std::string> unpack_zip(std::span<const std::uint8_t> bytes,
                                            const fs::path& folder, unsigned threads) {
  auto entries = check_central_directory(bytes);
  if (!entries) return std::unexpected(fmt::format("Failed to read zip file: {}", entries.error()));
  // The reader takes an archive without entries for none at all.
  if (*entries == 0) return {};
  if (threads == 0) threads = unpack_thread_count(bytes.size(), *entries);
  const std::vector<ZipEntryHeader> headers =
      read_entry_headers(bytes).value_or(std::vector<ZipEntryHeader>{});
  // libarchive converts entry names to the calling thread's locale: with UTF-8 there, UTF-8
  // names and code page 437 names both come out as UTF-8.
  sys::Utf8ThreadScope utf8;
  if (threads == 1) return unpack_in_order(bytes, headers, folder);
  return unpack_in_parallel(bytes, headers, folder, threads);
}

}  // namespace ambrook
