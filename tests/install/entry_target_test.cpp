/*
 * Tests entry_target_path, which turns an archive entry name into a path below a given folder, and
 * is_directory_entry. Both "/" and "\" are separators, leading and doubled separators are dropped,
 * and "." and ".." are resolved inside the name. A name that climbs above the folder or carries a
 * drive is refused with a message that begins with the name. Device and stream names are refused
 * only where sys::reserves_windows_names() is true, and they are accepted as ordinary names
 * elsewhere.
 */
#include "install/entry_target.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sys/platform.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;

const fs::path kFolder = "/tmp/ambrook-ofx-install";

TEST(EntryTargetPath, StaysBelowTheFolder) {
  struct Case {
    const char* name;
    const char* target;  // relative to the folder, generic form
  };
  // For example, "a/b/../../c" pushes a and b, then the two ".." pop both, leaving "c"; "/" leaves
  // nothing at all.
  const Case cases[] = {
      {"Vornix.ofx.bundle/Contents/Info.plist", "Vornix.ofx.bundle/Contents/Info.plist"},
      {"Vornix.ofx.bundle\\Contents\\Info.plist", "Vornix.ofx.bundle/Contents/Info.plist"},
      {"/Vornix.ofx.bundle//Contents/Info.plist", "Vornix.ofx.bundle/Contents/Info.plist"},
      {"a\\b\\c", "a/b/c"},
      {"/a/b", "a/b"},
      {"a/../b", "b"},
      {"a/./b/", "a/b"},
      {"a/b/../../c", "c"},
      {"Vornix.ofx.bundle\\", "Vornix.ofx.bundle"},
      {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
      {"/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = entry_target_path(kFolder, c.name);
    ASSERT_TRUE(target.has_value()) << target.error();
    // An empty target must compare to kFolder itself, because kFolder / "" would add a trailing
    // separator and so compare unequal.
    EXPECT_EQ(*target, *c.target ? kFolder / sys::path_from_utf8(c.target) : kFolder);
  }
}

TEST(EntryTargetPath, RefusesNamesThatLeaveTheFolder) {
  // "/../x" still escapes once its leading separator is dropped; "c:x" and "x:y" are refused
  // because a letter right before a colon names a drive.
  const char* names[] = {
      "../x",  "..",    "Vornix.ofx.bundle/../../x", "a\\..\\..\\x", "C:/x", "c:x", "x:y", "a/D:/x",
      "C:\\x", "/../x",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    auto target = entry_target_path(kFolder, name);
    ASSERT_FALSE(target.has_value()) << target->string();
    // The message must start with the offending name, so that the name comes first in the text the
    // user sees.
    EXPECT_THAT(target.error(), ::testing::StartsWith(name));
  }
}

// Pieces that Windows reads as a device or a stream are refused there and ordinary elsewhere;
// only a letter right before a colon names a drive everywhere.
TEST(EntryTargetPath, RefusesWhatWindowsReadsAsDevicesOrStreamsThere) {
  struct Case {
    const char* name;
    const char* reason;  // on Windows
  };
  const Case cases[] = {
      {"Vornix.ofx.bundle/COM1.txt", " names a device"},
      {"Vornix.ofx.bundle/AUX", " names a device"},
      {"\\\\.\\COM1", " names a device"},
      {"Vornix.ofx.bundle/nul .txt", " names a device"},
      {"lpt\xC2\xB3/x", " names a device"},
      {"ab:c", " holds a \":\" (a stream)"},
      {"Vornix.ofx.bundle/Info.plist:stream", " holds a \":\" (a stream)"},
      {"1:/x", " names a drive"},  // the path library takes it for a root name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = entry_target_path(kFolder, c.name);
    // On Windows the error is exactly the name followed by the reason.
    if (sys::reserves_windows_names()) {
      EXPECT_EQ(target, std::unexpected(std::string(c.name) + c.reason));
    } else {
      ASSERT_TRUE(target.has_value()) << target.error();
      const std::string_view name = c.name;
      // Elsewhere the last piece after the final "/" or "\" becomes the file name; for "ab:c",
      // find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is taken.
      EXPECT_EQ(target->filename(), sys::path_from_utf8(name.substr(name.find_last_of("/\\") + 1)));
    }
  }
}

TEST(IsDirectoryEntry, ByTheLastCharacterOfTheName) {
  // Only the final character counts, and an empty name is not a directory.
  EXPECT_TRUE(is_directory_entry("Vornix.ofx.bundle/"));
  EXPECT_TRUE(is_directory_entry("Vornix.ofx.bundle\\"));
  EXPECT_FALSE(is_directory_entry("Vornix.ofx.bundle"));
  EXPECT_FALSE(is_directory_entry(""));
}

}  // namespace
}  // namespace ambrook
