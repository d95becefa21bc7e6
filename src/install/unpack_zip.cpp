#include "install/unpack_zip.h"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/entry_target.h"
#include "install/zip_directory.h"
#include "install/zip_entry_text.h"
#include "sys/platform.h"
#include "text/code_page_437.h"
#include "text/utf8.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;

struct ArchiveFree {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveFree>;

std::string reader_text(archive* reader) {
  const char* text = archive_error_string(reader);
  return text != nullptr ? text : "unknown error";
}

std::string invalid(archive* reader) {
  return fmt::format("invalid Zip archive: {}", reader_text(reader));
}

constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflate = 8;
constexpr std::uint16_t kBzip2 = 12;
constexpr std::uint16_t kZstd = 93;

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
                                            std::array<std::byte, 8192>& buffer, la_ssize_t first) {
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

std::expected<void, std::string> unpack_file(archive* reader, archive_entry* entry,
                                             const ZipEntryHeader& header, const fs::path& target,
                                             std::array<std::byte, 8192>& buffer) {
  // The first read tells an entry that cannot be opened (its compression
  // method is unknown) from one whose data fails later.
  la_ssize_t first = archive_read_data(reader, buffer.data(), buffer.size());
  if (first == ARCHIVE_FAILED && names_unsupported_method(reader)) {
    return std::unexpected(std::string(kUnsupportedMethod));
  }
  const fs::path parent = target.parent_path();
  if (!sys::path_exists(parent)) {
    if (auto created = sys::create_folders(parent); !created) {
      return std::unexpected(fmt::format("Failed to create parent directory {}: {}",
                                         sys::path_text(parent), created.error()));
    }
  }
  auto file = sys::OutputFile::create(target);
  if (!file) {
    return std::unexpected(
        fmt::format("Failed to create file {}: {}", sys::path_text(target), file.error()));
  }
  // A link's stored data is its target text, which the reader gives apart from the data. It
  // becomes the file's content: nothing is ever made a link, which could point anywhere.
  auto written = archive_entry_filetype(entry) == AE_IFLNK
                     ? write_text(*file, link_text(entry, header))
                     : write_data(reader, *file, buffer, first);
  if (!written) return std::unexpected(fmt::format("Failed to write file: {}", written.error()));
  return {};
}

std::expected<void, std::string> unpack_entry(archive* reader, archive_entry* entry,
                                              const ZipEntryHeader& header, const fs::path& folder,
                                              std::array<std::byte, 8192>& buffer) {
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
  if (is_directory_entry(name)) {
    if (auto created = sys::create_folders(*target); !created) {
      return std::unexpected(fmt::format("Failed to create directory {}: {}",
                                         sys::path_text(*target), created.error()));
    }
    return {};
  }
  if (*target == folder) {
    return std::unexpected(
        fmt::format("Failed to read zip entry: {} names the install folder itself", name));
  }
  return unpack_file(reader, entry, header, *target, buffer);
}

}  // namespace

std::expected<void, std::string> unpack_zip(std::span<const std::uint8_t> bytes,
                                            const fs::path& folder) {
  auto entries = check_central_directory(bytes);
  if (!entries) return std::unexpected(fmt::format("Failed to read zip file: {}", entries.error()));
  // The reader takes an archive without entries for none at all.
  if (*entries == 0) return {};
  const std::vector<ZipEntryHeader> headers =
      read_entry_headers(bytes).value_or(std::vector<ZipEntryHeader>{});
  // libarchive converts entry names to the calling thread's locale: with UTF-8 there, UTF-8
  // names and code page 437 names both come out as UTF-8.
  sys::Utf8ThreadScope utf8;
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
  std::array<std::byte, 8192> buffer;
  for (std::size_t index = 0;; ++index) {
    const bool first = index == 0;
    archive_entry* entry = nullptr;
    int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) return {};
    // The first header read also reads the central directory. A link's target is read with
    // its header, so a method the reader cannot decompress there fails here.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      if (names_unsupported_method(reader.get()))
        return std::unexpected(std::string(kUnsupportedMethod));
      return std::unexpected(fmt::format("Failed to read zip {}: {}", first ? "file" : "entry",
                                         invalid(reader.get())));
    }
    // The reader gives one entry for each place of a local header, so none lacks a header.
    const ZipEntryHeader header = index < headers.size() ? headers[index] : ZipEntryHeader{};
    if (auto unpacked = unpack_entry(reader.get(), entry, header, folder, buffer); !unpacked) {
      return unpacked;
    }
  }
}

}  // namespace ambrook
