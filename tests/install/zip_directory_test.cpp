/*
 * Checks check_central_directory and read_entry_headers against archives built by make_zip and
 * then edited byte by byte. Each test is a table of cases: a description, the archive bytes and
 * the expected entry count, error text or header pairs. SCOPED_TRACE names the failing case. The
 * edits find the directory through the end record that make_zip always writes last, with no
 * comment. The second namespace block adds helpers that locate central records by their fixed
 * size, so it can reorder, copy or patch them.
 */
#include "install/zip_directory.h"

#include <gtest/gtest.h>

#include <functional>

#include "zip_writer.h"

namespace ambrook {
namespace {

using testing::kZipDirectoryEncrypted;
using testing::kZipEncrypted;
using testing::make_zip;
using testing::ZipEntry;
using testing::ZipMethod;
using Bytes = std::vector<std::uint8_t>;

// The end-of-central-directory record without a comment is 22 bytes. make_zip writes a zero
// comment length, so its output always ends with exactly these bytes.
constexpr std::size_t kEndSize = 22;

// The base archive for most cases: a folder entry, a deflated Info.plist and a stored version.txt,
// so a plain parse counts 3.
Bytes bundle_zip() {
  return make_zip({{"Vornix.ofx.bundle/", "", ZipMethod::kStored},
                   {"Vornix.ofx.bundle/Contents/Info.plist", "plist", ZipMethod::kDeflate},
                   {"Vornix.ofx.bundle/Contents/version.txt", "2.0", ZipMethod::kStored}});
}

// Where the central directory starts, as the end record says.
std::size_t directory_offset(const Bytes& zip) {
  // In the end record the directory offset follows the signature (4), two disk numbers (2 + 2),
  // two counts (2 + 2) and the directory size (4), so it is at 16. This is read as little-endian
  // and holds only while the archive ends with that record.
  const std::size_t at = zip.size() - kEndSize + 16;
  // The top byte is widened before shifting by 24 because a uint8_t promotes to int, and a byte of
  // 0x80 or more shifted that far would not fit.
  return zip[at] | zip[at + 1] << 8 | zip[at + 2] << 16 |
         static_cast<std::size_t>(zip[at + 3]) << 24;
}

// The archive is taken by value, so the edit works on a copy and the base archive stays whole for
// the next case.
Bytes changed(Bytes zip, const std::function<void(Bytes&)>& change) {
  change(zip);
  return zip;
}

// Counts must match the real number of records, whatever bytes come before or after the archive.
TEST(CheckCentralDirectory, CountsTheEntriesOfAWholeDirectory) {
  Bytes many_entries;
  {
    // The 65536 entries live in an inner block, so they are freed once the archive is built.
    std::vector<ZipEntry> entries;
    // 0x10000 is one more than a 16-bit count can hold, so make_zip must add its Zip64 records.
    for (int i = 0; i < 0x10000; ++i)
      entries.emplace_back("f" + std::to_string(i), "", ZipMethod::kStored);
    many_entries = make_zip(entries);
  }
  struct Case {
    const char* what;
    Bytes zip;
    std::uint64_t entries;
  };
  const Case cases[] = {
      {"an archive", bundle_zip(), 3},
      {"no entries", make_zip({}), 0},
      {"a comment after the end record",
       changed(bundle_zip(),
               [](Bytes& zip) {
                 // The last two bytes of the end record are the comment length. Setting the low
                 // byte to 5 and then appending five bytes makes a well-formed comment that the
                 // reader must search back past.
                 zip[zip.size() - 2] = 5;
                 zip.insert(zip.end(), {'h', 'e', 'l', 'l', 'o'});
               }),
       3},
      {"a program before the archive",
       changed(bundle_zip(), [](Bytes& zip) { zip.insert(zip.begin(), 300, 'M'); }), 3},
      {"more entries than the end record counts (Zip64)", many_entries, 0x10000},
  };
  // Every case must succeed with exactly the expected count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto checked = check_central_directory(c.zip);
    // On failure the reader's error text is printed, and ASSERT ends the whole test there.
    ASSERT_TRUE(checked.has_value()) << checked.error();
    EXPECT_EQ(*checked, c.entries);
  }
}

// Each damaged archive must fail with one exact message. These are the three texts that the cases
// compare against.
TEST(CheckCentralDirectory, RefusesADirectoryThatCannotBeReadWhole) {
  const std::string no_end = "invalid Zip archive: Could not find central directory end";
  const std::string cut_off = "invalid Zip archive: the central directory is cut off";
  const std::string encrypted =
      "unsupported Zip archive: Password required to decrypt file (the central directory is "
      "encrypted)";
  // The cases start from copies of one archive, each edited through changed.
  const Bytes zip = bundle_zip();
  struct Case {
    const char* what;
    Bytes zip;
    std::string error;
  };
  const Case cases[] = {
      {"no bytes", {}, no_end},
      {"no archive", Bytes(100, 'x'), no_end},
      {"the end record cut", changed(zip, [](Bytes& z) { z.resize(z.size() - 10); }), no_end},
      {"the end record and part of the directory cut",
       changed(zip, [](Bytes& z) { z.resize(z.size() - kEndSize - 20); }), no_end},
      {"part of the directory cut out before the end record",
       changed(zip, [](Bytes& z) { z.erase(z.end() - kEndSize - 20, z.end() - kEndSize); }),
       cut_off},
      {"the directory overwritten",
       changed(zip,
               [](Bytes& z) {
                 // Zeroing everything from the directory offset up to the end record removes the
                 // record signatures. The end record still claims the old size and offset, so the
                 // directory counts as cut off.
                 std::fill(z.begin() + directory_offset(z), z.end() - kEndSize, std::uint8_t{0});
               }),
       cut_off},
      {"one entry more counted than there is",
       changed(zip,
               [](Bytes& z) {
                 // Offsets 8 and 10 are the entry count on this disk and the total count. Raising
                 // both claims 4 records where the directory holds 3.
                 ++z[z.size() - kEndSize + 8];
                 ++z[z.size() - kEndSize + 10];
               }),
       cut_off},
      {"the Zip64 record lost",
       changed(make_zip({}),
               [](Bytes& z) {
                 // A total count of 0xFFFF sends the reader to a Zip64 record. An empty archive
                 // has none, so the reader reports the directory as cut off rather than reading
                 // 65535 entries.
                 z[z.size() - kEndSize + 10] = 0xFF;
                 z[z.size() - kEndSize + 11] = 0xFF;
               }),
       cut_off},
      {"a directory record that says the directory is encrypted",
       make_zip({{"Vornix.ofx.bundle/a", "secret", ZipMethod::kStored,
                  kZipEncrypted | kZipDirectoryEncrypted}}),
       encrypted},
      {"an encrypted directory after its extra data record",
       changed(zip,
               [](Bytes& z) {
                 // At the start of the directory this writes the archive extra data record
                 // signature 'P','K',6,8 followed by a 4-byte length of 4.
                 const std::size_t at = directory_offset(z);
                 const Bytes record = {'P', 'K', 6, 8, 4, 0, 0, 0};
                 std::copy(record.begin(), record.end(), z.begin() + at);
                 // The rest of the directory is overwritten with bytes computed from their
                 // position (i * 37 + 11, cut to a byte), so no readable record follows the extra
                 // data record.
                 for (std::size_t i = at + record.size(); i < z.size() - kEndSize; ++i) {
                   z[i] = static_cast<std::uint8_t>(i * 37 + 11);
                 }
               }),
       encrypted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto checked = check_central_directory(c.zip);
    // If parsing wrongly succeeds, the count it returned is printed.
    ASSERT_FALSE(checked.has_value()) << *checked;
    EXPECT_EQ(checked.error(), c.error);
  }
}

}  // namespace
}  // namespace ambrook

namespace ambrook {
namespace {

// The record of each entry in a directory whose records all have names of `name_size` bytes
// and no extra field or comment.
std::size_t record_at(const Bytes& zip, std::size_t index, std::size_t name_size) {
  // A central record is 46 fixed bytes plus its name. With one-byte names, record 2 starts at the
  // directory offset + 2 * 47 = offset + 94.
  return directory_offset(zip) + index * (46 + name_size);
}

// Writes a 16-bit little-endian field in place, low byte first.
void set_u16(Bytes& zip, std::size_t at, std::uint16_t value) {
  zip[at] = static_cast<std::uint8_t>(value);
  zip[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The third entry's raw method 14 is written in its headers in place of 0. The case table checks
// that the reported (flags, method) pairs keep to local-header order, come from the local headers,
// and do not depend on directory order, duplicate records or a central method that differs. The
// local header offset that one case patches sits at byte 42 of the record, and the method at byte
// 10.
TEST(ReadEntryHeaders, GivesTheLocalHeadersInTheReadersOrder) {
  // Three entries with names of one byte; local headers at 0, 32 and 64 (stored, no data).
  const Bytes zip = make_zip({{"a", "", ZipMethod::kStored, testing::kZipUtf8Name},
                              {"b", "", ZipMethod::kDeflate},
                              {"c", "", ZipMethod::kStored, 0, std::nullopt, 14}});
  using Headers = std::vector<ZipEntryHeader>;
  // Turns the reader's headers into (flags, method) pairs. value() throws when the reader gave
  // nothing, and that fails the case.
  auto as_pairs = [](const std::optional<Headers>& headers) {
    std::vector<std::pair<int, int>> pairs;
    for (const ZipEntryHeader& h : headers.value()) pairs.emplace_back(h.flags, h.method);
    return pairs;
  };
  using Pairs = std::vector<std::pair<int, int>>;
  // The UTF-8 name flag and stored method of "a", deflate 8 for "b", and the raw method 14 for
  // "c".
  const Pairs in_order = {{testing::kZipUtf8Name, 0}, {0, 8}, {0, 14}};
  struct Case {
    const char* what;
    Bytes zip;
    Pairs headers;
  };
  const Case cases[] = {
      {"an archive", zip, in_order},
      {"records in another order than the local headers",
       changed(zip,
               [](Bytes& z) {
                 // Swaps the 47-byte records 0 and 1, so the directory lists b, a, c while the
                 // local headers stay a, b, c. The expected result is still in local-header order.
                 std::swap_ranges(z.begin() + static_cast<std::ptrdiff_t>(record_at(z, 0, 1)),
                                  z.begin() + static_cast<std::ptrdiff_t>(record_at(z, 1, 1)),
                                  z.begin() + static_cast<std::ptrdiff_t>(record_at(z, 2, 1)));
               }),
       in_order},
      {"a second record of the same local header",
       changed(zip,
               [](Bytes& z) {
                 // Copies record 0 (46 + 1 name byte) over record 1. Two records now point at the
                 // first local header and none at b's, so a's header is given once and b's not at
                 // all.
                 std::copy_n(z.begin() + static_cast<std::ptrdiff_t>(record_at(z, 0, 1)), 47,
                             z.begin() + static_cast<std::ptrdiff_t>(record_at(z, 1, 1)));
               }),
       {{testing::kZipUtf8Name, 0}, {0, 14}}},
      {"a record whose method differs from its local header's",
       changed(zip, [](Bytes& z) { set_u16(z, record_at(z, 2, 1) + 10, 8); }), in_order},
      {"an archive after a program", changed(zip, [](Bytes& z) { z.insert(z.begin(), 300, 'M'); }),
       in_order},
      {"a record that points at no local header",
       changed(zip, [](Bytes& z) { z[record_at(z, 2, 1) + 42] = 65; }),
       {{testing::kZipUtf8Name, 0}, {0, 8}, {0, 14}}},
  };
  // Each case's headers are compared as (flags, method) pairs.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(as_pairs(read_entry_headers(c.zip)), c.headers);
  }
  // Cutting 10 bytes breaks the end record, and then no headers are given at all.
  EXPECT_EQ(read_entry_headers(Bytes(zip.begin(), zip.end() - 10)), std::nullopt);
}

}  // namespace
}  // namespace ambrook
