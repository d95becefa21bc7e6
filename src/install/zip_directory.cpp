#include "install/zip_directory.h"

#include <algorithm>
#include <optional>

namespace ambrook {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kDirectorySignature = 0x02014b50;
constexpr std::uint32_t kExtraDataSignature = 0x08064b50;  // precedes an encrypted directory
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kDirectoryEncrypted = 1u << 13;

constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kDirectoryRecordSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kLongestComment = 0xFFFF;

// Little-endian reads; the caller keeps them inside the bytes.
std::uint64_t read_le(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}
std::uint16_t u16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(read_le(bytes, at, 2));
}
std::uint32_t u32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(read_le(bytes, at, 4));
}
std::uint64_t u64(std::span<const std::uint8_t> bytes, std::size_t at) {
  return read_le(bytes, at, 8);
}

// What the end record says about the central directory.
struct Directory {
  std::uint64_t entries = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t limit = 0;  // where the end records begin: the directory ends before it
};

// The last end record whose comment fits in the archive.
std::optional<std::size_t> find_end_record(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kEndSize) return std::nullopt;
  const std::size_t last = bytes.size() - kEndSize;
  const std::size_t first = last > kLongestComment ? last - kLongestComment : 0;
  for (std::size_t at = last + 1; at-- > first;) {
    if (u32(bytes, at) == kEndSignature && at + kEndSize + u16(bytes, at + 20) <= bytes.size()) {
      return at;
    }
  }
  return std::nullopt;
}

std::optional<Directory> read_directory_place(std::span<const std::uint8_t> bytes,
                                              std::size_t end) {
  Directory directory{u16(bytes, end + 10), u32(bytes, end + 16), u32(bytes, end + 12), end};
  const bool zip64 =
      directory.entries == 0xFFFF || directory.offset == 0xFFFFFFFF || directory.size == 0xFFFFFFFF;
  if (!zip64) return directory;
  if (end < kLocatorSize || u32(bytes, end - kLocatorSize) != kZip64LocatorSignature) {
    return std::nullopt;
  }
  const std::uint64_t record = u64(bytes, end - kLocatorSize + 8);
  if (record > end - kLocatorSize || end - kLocatorSize - record < kZip64EndSize ||
      u32(bytes, record) != kZip64EndSignature) {
    return std::nullopt;
  }
  return Directory{u64(bytes, record + 32), u64(bytes, record + 48), u64(bytes, record + 40),
                   record};
}

// Where a record's local header begins, in the archive as the reader reads it: the stored
// offset (the Zip64 one where it stands for it), moved as the directory is (an archive after a
// program).
std::uint64_t local_header_place(std::span<const std::uint8_t> bytes, std::uint64_t at,
                                 std::uint64_t shift) {
  std::uint64_t offset = u32(bytes, at + 42);
  if (offset == 0xFFFFFFFF) {
    // The Zip64 field holds the sizes that stand at 0xFFFFFFFF, then the offset.
    std::uint64_t extra = at + kDirectoryRecordSize + u16(bytes, at + 28);
    const std::uint64_t extra_end = extra + u16(bytes, at + 30);
    while (extra_end - extra >= 4) {
      const std::uint16_t id = u16(bytes, extra);
      const std::uint64_t size = u16(bytes, extra + 2);
      if (extra_end - extra - 4 < size) break;
      if (id == kZip64ExtraId) {
        std::uint64_t field = extra + 4;
        if (u32(bytes, at + 24) == 0xFFFFFFFF) field += 8;
        if (u32(bytes, at + 20) == 0xFFFFFFFF) field += 8;
        if (field + 8 <= extra + 4 + size) offset = u64(bytes, field);
        break;
      }
      extra += 4 + size;
    }
  }
  return offset + shift;
}

// Walks the records of the central directory, giving each record's place to `visit`.
template <typename Visit>
std::expected<std::uint64_t, std::string> walk_directory(std::span<const std::uint8_t> bytes,
                                                         Visit&& visit) {
  const std::string cut_off = "invalid Zip archive: the central directory is cut off";
  const std::string encrypted =
      "unsupported Zip archive: Password required to decrypt file (the central directory is "
      "encrypted)";
  auto end = find_end_record(bytes);
  if (!end) return std::unexpected("invalid Zip archive: Could not find central directory end");
  auto directory = read_directory_place(bytes, *end);
  if (!directory || directory->offset > directory->limit ||
      directory->size > directory->limit - directory->offset) {
    return std::unexpected(cut_off);
  }
  // As the reader does, the directory is taken to end where the end records begin, whatever
  // comes before the archive (a self-extracting program, say).
  const std::uint64_t directory_end = directory->limit;
  std::uint64_t at = directory->limit - directory->size;
  const std::uint64_t shift = at - directory->offset;
  if (directory->entries > 0 && directory_end - at >= 4 && u32(bytes, at) == kExtraDataSignature) {
    return std::unexpected(encrypted);
  }
  for (std::uint64_t i = 0; i < directory->entries; ++i) {
    if (directory_end - at < kDirectoryRecordSize || u32(bytes, at) != kDirectorySignature) {
      return std::unexpected(cut_off);
    }
    if ((u16(bytes, at + 8) & kDirectoryEncrypted) != 0) return std::unexpected(encrypted);
    const std::uint64_t record_size =
        kDirectoryRecordSize + u16(bytes, at + 28) + u16(bytes, at + 30) + u16(bytes, at + 32);
    if (directory_end - at < record_size) return std::unexpected(cut_off);
    visit(at, shift);
    at += record_size;
  }
  return directory->entries;
}

}  // namespace

std::expected<std::uint64_t, std::string> check_central_directory(
    std::span<const std::uint8_t> bytes) {
  return walk_directory(bytes, [](std::uint64_t, std::uint64_t) {});
}

std::optional<std::vector<ZipEntryHeader>> read_entry_headers(std::span<const std::uint8_t> bytes) {
  struct Record {
    std::uint64_t place;
    std::size_t order;  // in the central directory
    ZipEntryHeader header;
  };
  std::vector<Record> records;
  auto walked = walk_directory(bytes, [&](std::uint64_t at, std::uint64_t shift) {
    records.push_back({local_header_place(bytes, at, shift), records.size(),
                       {u16(bytes, at + 8), u16(bytes, at + 10)}});
  });
  if (!walked) return std::nullopt;
  // The reader keeps the first record of each place, in the order of the places.
  std::ranges::sort(records, [](const Record& a, const Record& b) {
    return a.place != b.place ? a.place < b.place : a.order < b.order;
  });
  auto last = std::unique(records.begin(), records.end(),
                          [](const Record& a, const Record& b) { return a.place == b.place; });
  records.erase(last, records.end());
  std::vector<ZipEntryHeader> headers;
  headers.reserve(records.size());
  for (const Record& record : records) {
    ZipEntryHeader header = record.header;
    if (record.place <= bytes.size() && bytes.size() - record.place >= kLocalHeaderSize &&
        u32(bytes, record.place) == kLocalSignature) {
      header = {u16(bytes, record.place + 6), u16(bytes, record.place + 8)};
    }
    headers.push_back(header);
  }
  return headers;
}

}  // namespace ambrook
