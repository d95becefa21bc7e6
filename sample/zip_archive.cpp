/*
 * Writes a zip archive into a std::string through libarchive's writer, using a callback that
 * appends each chunk the writer emits. Items are written in the given order. Folders get mode 0755
 * and files 0644, and every entry gets the same fixed time stamp, so repeated runs give identical
 * bytes. Any libarchive failure returns its error text, and the unique_ptr deleters free the
 * writer and each entry on every return path.
 */
#include "zip_archive.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace ambrook::sample {
namespace {

struct ArchiveWriteFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Write callback. The client pointer is the output string passed to archive_write_open, and
// returning the full length tells the writer every byte was taken.
la_ssize_t append(archive*, void* out, const void* buffer, size_t length) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

// A fixed time stamp keeps the archives the same from run to run.
constexpr time_t kStamp = 1767225600;  // 2026-01-01 00:00 UTC

}  // namespace

std::expected<std::string, std::string> write_zip(const std::vector<ZipItem>& items) {
  std::string bytes;
  std::unique_ptr<archive, ArchiveWriteFree> zip(archive_write_new());
  if (!zip) return std::unexpected("out of memory");
  // Wraps the writer's latest error message, so every failure path reports libarchive's own text.
  auto failure = [&] { return std::unexpected(std::string(archive_error_string(zip.get()))); };
  if (archive_write_set_format_zip(zip.get()) != ARCHIVE_OK ||
      archive_write_set_options(zip.get(), "zip:compression=deflate") != ARCHIVE_OK ||
      // Unblocked output: the archive ends with its end record, no padding.
      archive_write_set_bytes_per_block(zip.get(), 0) != ARCHIVE_OK ||
      archive_write_open(zip.get(), &bytes, nullptr, append, nullptr) != ARCHIVE_OK) {
    return failure();
  }
  for (const ZipItem& item : items) {
    std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    const bool folder = item.name.ends_with('/');
    archive_entry_set_pathname_utf8(entry.get(), item.name.c_str());
    archive_entry_set_filetype(entry.get(), folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), folder ? 0755 : 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.data.size()));
    archive_entry_set_mtime(entry.get(), kStamp, 0);
    if (archive_write_header(zip.get(), entry.get()) != ARCHIVE_OK) return failure();
    // Folders carry no data, so the write is skipped for empty items; a short write counts as a
    // failure.
    if (!item.data.empty() && archive_write_data(zip.get(), item.data.data(), item.data.size()) !=
                                  static_cast<la_ssize_t>(item.data.size())) {
      return failure();
    }
  }
  // Closing writes the last compressed data and the zip's central directory; without it the
  // archive would be incomplete.
  if (archive_write_close(zip.get()) != ARCHIVE_OK) return failure();
  return bytes;
}

}  // namespace ambrook::sample
