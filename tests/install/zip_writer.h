#pragma once

// A small zip writer for test fixtures: entries stored or compressed with
// deflate, bzip2 or zstd, with the flags, checksums and Unix modes a test asks
// for; Zip64 end records when there are more than 65535 entries.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ambrook::testing {

enum class ZipMethod : std::uint16_t { kStored = 0, kDeflate = 8, kBzip2 = 12, kZstd = 93 };

struct ZipEntry {
  ZipEntry(std::string entry_name, std::string entry_data = "",
           ZipMethod entry_method = ZipMethod::kDeflate, std::uint16_t entry_flags = 0,
           std::optional<std::uint32_t> stored_crc = std::nullopt,
           std::optional<std::uint16_t> stored_method = std::nullopt)
      : name(std::move(entry_name)),
        data(std::move(entry_data)),
        method(entry_method),
        flags(entry_flags),
        crc(stored_crc),
        raw_method(stored_method) {}

  std::string name;  // the name's bytes as stored
  std::string data;  // uncompressed content
  ZipMethod method;
  std::uint16_t flags;                      // general-purpose bits: 0, 11 and 13 below
  std::optional<std::uint32_t> crc;         // stored CRC-32 in place of the real one
  std::optional<std::uint16_t> raw_method;  // stored method number in place of `method`
  std::optional<std::uint32_t> unix_mode;   // Unix mode in place of the one the name implies
  std::optional<std::string> packed;        // compressed data in place of compressing `data`
  std::optional<std::uint32_t> size;        // uncompressed size in place of data's
};

inline constexpr std::uint16_t kZipEncrypted = 1u << 0;
inline constexpr std::uint16_t kZipUtf8Name = 1u << 11;
inline constexpr std::uint16_t kZipDirectoryEncrypted = 1u << 13;
inline constexpr std::uint32_t kZipSymlinkMode = 0120777;

// An entry stored as a symbolic link: its data is the link's target text.
inline ZipEntry link_entry(std::string name, std::string target,
                           ZipMethod method = ZipMethod::kStored) {
  ZipEntry entry(std::move(name), std::move(target), method);
  entry.unix_mode = kZipSymlinkMode;
  return entry;
}

// A deflated entry of `mebibytes` MiB of zeros, made in a moment without holding them: one
// compressed block of 1 MiB, repeated. About a thousand times smaller than its data.
ZipEntry zeros_entry(std::string name, std::uint32_t mebibytes);

// The archive's bytes: local headers with data, central directory, end record.
std::vector<std::uint8_t> make_zip(const std::vector<ZipEntry>& entries);

}  // namespace ambrook::testing
