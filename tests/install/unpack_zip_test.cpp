/*
 * Tests unpack_zip on archives that make_zip builds in memory. The fixture prepares the install
 * folder, unpacks on four threads, prepares again and unpacks on one thread. Both runs must give
 * the same result, and on success the same tree, so each case below checks the threads as well.
 * The cases cover every supported compression method, the naming rules, link entries written as
 * plain files, entries that would leave the folder, damaged and non-zip bodies, the reader's error
 * texts, and clashes between files and folders, checking the exact error and what is left on disk.
 */
#include "install/unpack_zip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error_texts.h"
#include "install/temp_install_folder.h"
#include "scratch_folder.h"
#include "sys/platform.h"
#include "zip_writer.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;

using ::testing::HasSubstr;
using testing::kZipEncrypted;
using testing::kZipUtf8Name;
using testing::make_zip;
using testing::ScratchFolder;
using ::testing::StartsWith;
using testing::tree_of;
using testing::ZipEntry;
using testing::ZipMethod;
using Tree = std::map<std::string, std::string>;

// Content that spans several 8192-byte buffers and compresses well.
std::string long_content() {
  // The loop stops at the first size of 50000 bytes or more, which takes seven 8192-byte buffers.
  std::string text;
  for (int i = 0; text.size() < 50000; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

class UnpackZipTest : public ::testing::Test {
 protected:
  std::expected<void, std::string> unpack(const std::vector<ZipEntry>& entries) {
    // Every test that goes through unpack therefore also compares the four-thread run with the
    // one-thread run.
    return unpack_bytes(make_zip(entries));
  }
  // Unpacks on several threads and then on one, the reference order: both give the same result
  // and, when they succeed, the same tree. The tests look at the reference's tree.
  std::expected<void, std::string> unpack_bytes(const std::vector<std::uint8_t>& bytes) {
    // Preparing empties the folder, so nothing from the parallel run reaches the reference run.
    if (auto prepared = prepare_temp_install_folder(folder); !prepared) return prepared;
    const auto parallel = unpack_zip(bytes, folder, 4);
    // The parallel tree has to be read now, because the next prepare wipes it.
    const Tree parallel_tree = tree_of(folder);
    if (auto prepared = prepare_temp_install_folder(folder); !prepared) return prepared;
    auto reference = unpack_zip(bytes, folder, 1);
    // This is compared even on failure, so the parallel run must report the same error text.
    EXPECT_EQ(parallel, reference)
        << "on four threads: " << (parallel ? "success" : parallel.error());
    // Trees are compared only on success; after a failure only the error is compared here, and the
    // tests look at what the reference left.
    if (reference) {
      EXPECT_EQ(parallel_tree, tree_of(folder)) << "the tree on four threads";
    }
    return reference;
  }

  ScratchFolder scratch;
  const fs::path folder = scratch / "tmp" / "ambrook-ofx-install";
};

TEST_F(UnpackZipTest, UnpacksEveryCompressionMethod) {
  const std::string content = long_content();
  for (ZipMethod method :
       {ZipMethod::kStored, ZipMethod::kDeflate, ZipMethod::kBzip2, ZipMethod::kZstd}) {
    SCOPED_TRACE(static_cast<int>(method));
    // Each method gets a long file and an empty one, so zero-length streams are covered as well.
    ASSERT_TRUE(unpack({{"Vornix.ofx.bundle/", "", ZipMethod::kStored},
                        {"Vornix.ofx.bundle/Contents/big.bin", content, method},
                        {"Vornix.ofx.bundle/Contents/empty", "", method}})
                    .has_value());
    // Contents/ has no entry of its own; it is made as the parent of the files below it.
    EXPECT_EQ(tree_of(folder), (Tree{{"Vornix.ofx.bundle/", ""},
                                     {"Vornix.ofx.bundle/Contents/", ""},
                                     {"Vornix.ofx.bundle/Contents/big.bin", content},
                                     {"Vornix.ofx.bundle/Contents/empty", ""}}));
  }
}

TEST_F(UnpackZipTest, FollowsTheNamingRules) {
  auto unpacked = unpack({
      {"a/b/c", "file first", ZipMethod::kDeflate},  // before its folder's entry
      {"a\\b\\", "", ZipMethod::kStored},            // directory entry ending in a backslash
      {"a\\b\\c", "later wins", ZipMethod::kDeflate},
      {"/x//y", "rooted", ZipMethod::kStored},
      {"p/../q", "q", ZipMethod::kStored},
      {"Vornix.ofx.bundle\\", "", ZipMethod::kStored},
      {"\x82t\xE9.txt", "cp437", ZipMethod::kStored},
      {"caf\xC3\xA9.txt", "utf-8", ZipMethod::kStored, kZipUtf8Name},
      // Outside every Western code page.
      {"\xE6\x97\xA5\xE6\x9C\xAC/\xCE\xA9.txt", "wide", ZipMethod::kStored, kZipUtf8Name},
  });
  ASSERT_TRUE(unpacked.has_value()) << unpacked.error();
  // "a/b/c" is written twice, by two spellings of one name, and the later content stays. "/x//y"
  // lands at x/y and "p/../q" at q. Names without the UTF-8 flag are read as code page 437 and
  // written out in UTF-8, and flagged names keep their bytes.
  EXPECT_EQ(tree_of(folder), (Tree{{"a/", ""},
                                   {"a/b/", ""},
                                   {"a/b/c", "later wins"},
                                   {"x/", ""},
                                   {"x/y", "rooted"},
                                   {"q", "q"},
                                   {"Vornix.ofx.bundle/", ""},
                                   {"\xC3\xA9t\xCE\x98.txt", "cp437"},
                                   {"caf\xC3\xA9.txt", "utf-8"},
                                   {"\xE6\x97\xA5\xE6\x9C\xAC/", ""},
                                   {"\xE6\x97\xA5\xE6\x9C\xAC/\xCE\xA9.txt", "wide"}}));
}

TEST_F(UnpackZipTest, AnEmptyArchiveLeavesAnEmptyFolder) {
  ASSERT_TRUE(unpack({}).has_value());
  // Even with no entries, the prepared folder remains, empty.
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(tree_of(folder), Tree{});
}

// A link entry's data is its target text: the file holds it, and no link is ever made.
TEST_F(UnpackZipTest, UnpacksLinkEntriesAsFilesHoldingTheirTarget) {
  auto unpacked = unpack({
      testing::link_entry("Vornix.ofx.bundle/Contents/libfoo.so", "libfoo.so.0.0.0"),
      testing::link_entry("Vornix.ofx.bundle/Contents/up", "../../../../etc", ZipMethod::kDeflate),
      testing::link_entry("Vornix.ofx.bundle/Contents/root", "/"),
      testing::link_entry("Vornix.ofx.bundle/Contents/empty", ""),
      // An entry below a link entry finds a file there, not a folder.
      {"Vornix.ofx.bundle/Contents/up/escaped", "x", ZipMethod::kStored},
  });
  ASSERT_FALSE(unpacked.has_value());
  const fs::path contents = folder / "Vornix.ofx.bundle" / "Contents";
  // "up" is already a file, so the last entry fails; every entry before it stays unpacked, as the
  // tree below shows.
  EXPECT_EQ(unpacked.error(), "Failed to create file " + (contents / "up" / "escaped").string() +
                                  ": " + testing::error_texts().below_a_file);
  EXPECT_EQ(tree_of(folder), (Tree{{"Vornix.ofx.bundle/", ""},
                                   {"Vornix.ofx.bundle/Contents/", ""},
                                   {"Vornix.ofx.bundle/Contents/libfoo.so", "libfoo.so.0.0.0"},
                                   {"Vornix.ofx.bundle/Contents/up", "../../../../etc"},
                                   {"Vornix.ofx.bundle/Contents/root", "/"},
                                   {"Vornix.ofx.bundle/Contents/empty", ""}}));
  for (const char* name : {"libfoo.so", "up", "root", "empty"}) {
    SCOPED_TRACE(name);
    // symlink_status does not follow a link, so a link would fail this check even if it pointed at
    // a file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(contents / name)));
  }
}

// The target text comes out as UTF-8, also with characters that the Western code pages lack.
TEST_F(UnpackZipTest, KeepsTheTargetTextOfLinkEntriesOutsideAscii) {
  auto unpacked = unpack({testing::link_entry("lib.so", "\x82t\xE9\xE2.so")});
  ASSERT_TRUE(unpacked.has_value()) << unpacked.error();
  // Without the UTF-8 flag the target bytes are read as code page 437 and written out in UTF-8,
  // which takes more bytes than the source.
  EXPECT_EQ(tree_of(folder), (Tree{{"lib.so", "\xC3\xA9t\xCE\x98\xCE\x93.so"}}));
}

TEST_F(UnpackZipTest, RefusesEntriesThatLeaveTheFolder) {
  // A parent step, a parent step after a folder, a drive letter and a backslash parent step are
  // each refused.
  for (const char* name : {"../x", "Vornix.ofx.bundle/../../x", "C:/x", "..\\x"}) {
    SCOPED_TRACE(name);
    auto unpacked = unpack({{"Vornix.ofx.bundle/ok", "ok", ZipMethod::kStored},
                            {name, "escaped", ZipMethod::kStored}});
    ASSERT_FALSE(unpacked.has_value());
    EXPECT_THAT(unpacked.error(), StartsWith(std::string("Failed to read zip entry: ")));
    // The whole scratch tree is compared, so nothing was written beside tmp; the good entry that
    // comes first is kept.
    EXPECT_EQ(tree_of(scratch.path()),
              (Tree{{"tmp/", ""},
                    {"tmp/ambrook-ofx-install/", ""},
                    {"tmp/ambrook-ofx-install/Vornix.ofx.bundle/", ""},
                    {"tmp/ambrook-ofx-install/Vornix.ofx.bundle/ok", "ok"}}));
  }
}

TEST_F(UnpackZipTest, RefusesFileEntriesThatNameNoFileBeforeMakingAnything) {
  const std::pair<const char*, std::string> cases[] = {
      {"", "Failed to read zip entry: an entry's name is empty"},
      {".", "Failed to read zip entry: . names the install folder itself"},
      {"a/..", "Failed to read zip entry: a/.. names the install folder itself"},
  };
  for (const auto& [name, error] : cases) {
    SCOPED_TRACE(name);
    auto unpacked = unpack({{name, "data", ZipMethod::kStored}});
    ASSERT_FALSE(unpacked.has_value());
    EXPECT_EQ(unpacked.error(), error);
    // Nothing at all is made, not even the folder for an entry that is refused.
    EXPECT_EQ(tree_of(folder), Tree{});
  }
}

// The reader alone would take whatever entries it finds in an archive cut short, and an
// archive whose directory is encrypted for an unknown error.
TEST_F(UnpackZipTest, RefusesAnUnreadableDirectoryBeforeUnpackingAnything) {
  const std::vector<std::uint8_t> whole =
      make_zip({{"Vornix.ofx.bundle/", "", ZipMethod::kStored},
                {"Vornix.ofx.bundle/a", "a", ZipMethod::kDeflate},
                {"Vornix.ofx.bundle/b", "b", ZipMethod::kDeflate}});
  // Cutting the last 10 bytes breaks the 22-byte end record, so no end of the central directory is
  // found.
  const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 10);
  std::vector<std::uint8_t> shortened = whole;
  // This drops the 20 bytes just before the 22-byte end record, which are the tail of the central
  // directory, so the end record points past what is left.
  shortened.erase(shortened.end() - 22 - 20, shortened.end() - 22);
  const std::pair<std::vector<std::uint8_t>, std::string> cases[] = {
      {cut, "Failed to read zip file: invalid Zip archive: Could not find central directory end"},
      {shortened, "Failed to read zip file: invalid Zip archive: the central directory is cut off"},
      {make_zip({{"Vornix.ofx.bundle/a", "secret", ZipMethod::kStored,
                  kZipEncrypted | testing::kZipDirectoryEncrypted}}),
       "Failed to read zip file: unsupported Zip archive: Password required to decrypt file (the "
       "central directory is encrypted)"},
  };
  for (const auto& [bytes, error] : cases) {
    SCOPED_TRACE(error);
    auto unpacked = unpack_bytes(bytes);
    ASSERT_FALSE(unpacked.has_value());
    EXPECT_EQ(unpacked.error(), error);
    // The directory is checked before any entry, so the folder stays empty in all three cases.
    EXPECT_EQ(tree_of(folder), Tree{});
  }
}

TEST_F(UnpackZipTest, ReadsAnArchiveAfterAProgram) {
  std::vector<std::uint8_t> bytes = make_zip({{"Vornix.ofx.bundle/a", "a", ZipMethod::kDeflate}});
  // 300 bytes before the archive, like an archive appended to a program; the reader must still
  // find the archive from its end.
  bytes.insert(bytes.begin(), 300, 'M');
  auto unpacked = unpack_bytes(bytes);
  ASSERT_TRUE(unpacked.has_value()) << unpacked.error();
  EXPECT_EQ(tree_of(folder), (Tree{{"Vornix.ofx.bundle/", ""}, {"Vornix.ofx.bundle/a", "a"}}));
}

TEST_F(UnpackZipTest, GivesTheReaderFailureTexts) {
  struct Case {
    const char* what;
    ZipEntry entry;
    std::string error;
  };
  // In a ZipEntry the fifth field overrides the stored CRC and the sixth the method number written
  // to the headers.
  const Case cases[] = {
      {"encrypted",
       {"Vornix.ofx.bundle/a", "secret", ZipMethod::kStored, kZipEncrypted},
       "Failed to read zip entry: unsupported Zip archive: Password required to decrypt file"},
      {"unknown method",
       {"Vornix.ofx.bundle/a", "data", ZipMethod::kStored, 0, std::nullopt, 97},
       "Failed to read zip entry: unsupported Zip archive: Compression method not supported"},
      {"name flagged UTF-8 that is not",
       {"Vornix.ofx.bundle/\xFF", "data", ZipMethod::kStored, kZipUtf8Name},
       "Failed to read zip entry: invalid Zip archive: an entry's name is not valid text"},
      // The reader decompresses a link's target with deflate only.
      {"link compressed with bzip2",
       testing::link_entry("Vornix.ofx.bundle/lib", "lib.so.1", ZipMethod::kBzip2),
       "Failed to read zip entry: unsupported Zip archive: Compression method not supported"},
      {"CRC mismatch",
       {"Vornix.ofx.bundle/a", "data", ZipMethod::kDeflate, 0, 0x12345678},
       "Failed to write file: Invalid checksum"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto unpacked = unpack({c.entry});
    ASSERT_FALSE(unpacked.has_value());
    EXPECT_EQ(unpacked.error(), c.error);
  }
}

// Whole entries of the methods that the reader may decompress on one platform and not on the
// other: each fails when it is opened, after the entries before it are unpacked.
TEST_F(UnpackZipTest, RefusesEveryOtherCompressionMethodWhenItsEntryIsOpened) {
  const std::string data = "Vornix\n";
  struct Case {
    const char* what;
    std::uint16_t method;
    std::uint16_t flags;
    std::string packed;
  };
  // Each case writes its packed bytes in place of the data, with the method given as a raw number.
  const Case cases[] = {
      // Version 9.4, five bytes of properties, a stream with its end mark (flag bit 1).
      {"LZMA", 14, 1u << 1,
       std::string("\x09\x04\x05\x00\x5D\x00\x00\x80\x00\x00\x2B\x1B\xCA\x47\x00\x2C\x7F\x31"
                   "\xCE\xE8\x1F\xFF\xFF\x30\x78\x00\x00",
                   27)},
      {"XZ", 95, 0,
       std::string("\xFD\x37\x7A\x58\x5A\x00\x00\x01\x69\x22\xDE\x36\x02\x00\x21\x01\x16\x00"
                   "\x00\x00\x74\x2F\xE5\xA3\x01\x00\x06\x56\x6F\x72\x6E\x69\x78\x0A\x00\x00"
                   "\xAC\x67\x15\x3C\x00\x01\x1B\x07\x12\xEB\xD4\x17\x90\x42\x99\x0D\x01\x00"
                   "\x00\x00\x00\x01\x59\x5A",
                   60)},
      // Order 6, 16 MiB, restoration method 0, and bytes that no decoder is asked to read.
      {"PPMd", 98, 0, std::string("\x05\x00\x00\x00\x00\x00\x00\x00", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZipEntry entry{"Vornix.ofx.bundle/b", data,    ZipMethod::kStored, c.flags,
                   std::nullopt,          c.method};
    entry.packed = c.packed;
    // The folder entry uses the same method with no data, and it must be refused as well.
    ZipEntry folder_entry{"Vornix.ofx.bundle/c/", "",      ZipMethod::kStored, 0,
                          std::nullopt,           c.method};
    for (const ZipEntry& refused : {entry, folder_entry}) {
      auto unpacked = unpack({{"Vornix.ofx.bundle/a", "a", ZipMethod::kDeflate}, refused});
      ASSERT_FALSE(unpacked.has_value());
      EXPECT_EQ(unpacked.error(),
                "Failed to read zip entry: unsupported Zip archive: Compression method not "
                "supported");
      // Entry "a" comes before the refused one and is kept; nothing is made for the refused entry.
      EXPECT_EQ(tree_of(folder), (Tree{{"Vornix.ofx.bundle/", ""}, {"Vornix.ofx.bundle/a", "a"}}));
    }
  }
}

// A target is read as the entry's name is: UTF-8 with the flag, code page 437 without.
TEST_F(UnpackZipTest, ReadsLinkTargetsFlaggedUtf8AsUtf8) {
  const std::string target = "cible/\xC3\xA9/\xE4\xB8\xAD/\xF0\x9F\x98\x80";  // cible/é/中/😀
  ZipEntry flagged = testing::link_entry("Vornix.ofx.bundle/flagged", target);
  flagged.flags = kZipUtf8Name;
  ZipEntry deflated =
      testing::link_entry("Vornix.ofx.bundle/deflated", target, ZipMethod::kDeflate);
  deflated.flags = kZipUtf8Name;
  ZipEntry invalid = testing::link_entry("Vornix.ofx.bundle/invalid", "a\xFF\xC3");
  invalid.flags = kZipUtf8Name;
  auto unpacked = unpack(
      {flagged, deflated, invalid, testing::link_entry("Vornix.ofx.bundle/plain", "\xC3\xA9")});
  ASSERT_TRUE(unpacked.has_value()) << unpacked.error();
  EXPECT_EQ(tree_of(folder), (Tree{{"Vornix.ofx.bundle/", ""},
                                   {"Vornix.ofx.bundle/flagged", target},
                                   {"Vornix.ofx.bundle/deflated", target},
                                   {"Vornix.ofx.bundle/invalid", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
                                   {"Vornix.ofx.bundle/plain", "\xE2\x94\x9C\xE2\x8C\x90"}}));
}

// Entries that Windows would write to a device or a stream are refused there before anything
// is made for them; elsewhere they are ordinary files.
TEST_F(UnpackZipTest, RefusesEntriesThatWindowsReadsAsDevicesOrStreamsThere) {
  // The names are a device name with an extension, a bare device name, a device path, a device
  // name used as a parent folder, and a name with a colon.
  for (const char* name : {"Vornix.ofx.bundle/COM1.txt", "Vornix.ofx.bundle/AUX", "\\\\.\\COM1",
                           "Vornix.ofx.bundle/PRN/x", "Vornix.ofx.bundle/ab:s"}) {
    SCOPED_TRACE(name);
    auto unpacked = unpack(
        {{"Vornix.ofx.bundle/a", "a", ZipMethod::kStored}, {name, "data", ZipMethod::kStored}});
    // Where no names are reserved, every one of these must unpack as an ordinary entry.
    if (!sys::reserves_windows_names()) {
      EXPECT_TRUE(unpacked.has_value()) << unpacked.error();
      continue;
    }
    ASSERT_FALSE(unpacked.has_value());
    // The reader on Windows gives a backslash in a name as "/".
    EXPECT_THAT(unpacked.error(), StartsWith("Failed to read zip entry: "));
    EXPECT_THAT(unpacked.error(), ::testing::AnyOf(HasSubstr(" names a device"),
                                                   HasSubstr(" holds a \":\" (a stream)")));
    // The entry before the refused one stays, and nothing is made for the refused entry.
    EXPECT_EQ(tree_of(folder), (Tree{{"Vornix.ofx.bundle/", ""}, {"Vornix.ofx.bundle/a", "a"}}));
  }
}

TEST_F(UnpackZipTest, KeepsThePartialFileOfABadChecksum) {
  const std::string content = long_content();
  // Stored data with a wrong CRC: the file is written out first, and the checksum fails at the
  // end.
  auto unpacked = unpack({{"big", content, ZipMethod::kStored, 0, 0x12345678}});
  ASSERT_FALSE(unpacked.has_value());
  EXPECT_EQ(unpacked.error(), "Failed to write file: Invalid checksum");
  ASSERT_TRUE(fs::exists(folder / "big"));
  // What is on disk is a prefix of the content; the partial file is not removed.
  EXPECT_TRUE(content.starts_with(testing::file_content(folder / "big")));
}

TEST_F(UnpackZipTest, RefusesBodiesThatAreNoZipArchive) {
  // An empty body, six bytes that begin like a local header, and 100 bytes of 'x' are each
  // refused.
  for (const std::vector<std::uint8_t>& body :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{'P', 'K', 3, 4, 0, 0},
        std::vector<std::uint8_t>(100, 'x')}) {
    SCOPED_TRACE(body.size());
    auto unpacked = unpack_bytes(body);
    ASSERT_FALSE(unpacked.has_value());
    EXPECT_THAT(unpacked.error(), StartsWith("Failed to read zip file: invalid Zip archive: "));
    EXPECT_EQ(tree_of(folder), Tree{});
  }
}

TEST_F(UnpackZipTest, FailsForAFileWhereAFolderWasMade) {
  // The folder is made first, so the file of the same name finds a folder in its place.
  auto unpacked = unpack({{"a/", "", ZipMethod::kStored}, {"a", "x", ZipMethod::kStored}});
  ASSERT_FALSE(unpacked.has_value());
  EXPECT_EQ(unpacked.error(), "Failed to create file " + (folder / "a").string() + ": " +
                                  testing::error_texts().file_on_a_folder);
}

TEST_F(UnpackZipTest, FailsForAFolderOrParentWhereAFileWas) {
  // Three cases: a folder entry below a file, a file whose parent would sit below a file, and a
  // file directly below a file; each is named by the step that fails.
  auto as_folder = unpack({{"a", "x", ZipMethod::kStored}, {"a/b/", "", ZipMethod::kStored}});
  ASSERT_FALSE(as_folder.has_value());
  EXPECT_THAT(as_folder.error(),
              StartsWith("Failed to create directory " + (folder / "a" / "b").string() + ": "));

  auto as_parent = unpack({{"a", "x", ZipMethod::kStored}, {"a/b/c", "y", ZipMethod::kStored}});
  ASSERT_FALSE(as_parent.has_value());
  EXPECT_THAT(as_parent.error(), StartsWith("Failed to create parent directory " +
                                            (folder / "a" / "b").string() + ": "));

  auto below_file = unpack({{"a", "x", ZipMethod::kStored}, {"a/b", "y", ZipMethod::kStored}});
  ASSERT_FALSE(below_file.has_value());
  EXPECT_EQ(below_file.error(), "Failed to create file " + (folder / "a" / "b").string() + ": " +
                                    testing::error_texts().below_a_file);
}

}  // namespace
}  // namespace ambrook
