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
      {"ab:c", "ab:c"},  // only a letter right before the colon names a drive
#ifndef _WIN32
      {"1:/x", "1:/x"},  // a root name on Windows (install_windows_test.cpp)
#endif
      {"caf\xC3\xA9.txt", "caf\xC3\xA9.txt"},
      {"/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = entry_target_path(kFolder, c.name);
    ASSERT_TRUE(target.has_value()) << target.error();
    EXPECT_EQ(*target, *c.target ? kFolder / sys::path_from_utf8(c.target) : kFolder);
  }
}

TEST(EntryTargetPath, RefusesNamesThatLeaveTheFolder) {
  const char* names[] = {
      "../x",  "..",    "Vornix.ofx.bundle/../../x", "a\\..\\..\\x", "C:/x", "c:x", "x:y", "a/D:/x",
      "C:\\x", "/../x",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    auto target = entry_target_path(kFolder, name);
    ASSERT_FALSE(target.has_value()) << target->string();
    EXPECT_THAT(target.error(), ::testing::StartsWith(name));
  }
}

TEST(IsDirectoryEntry, ByTheLastCharacterOfTheName) {
  EXPECT_TRUE(is_directory_entry("Vornix.ofx.bundle/"));
  EXPECT_TRUE(is_directory_entry("Vornix.ofx.bundle\\"));
  EXPECT_FALSE(is_directory_entry("Vornix.ofx.bundle"));
  EXPECT_FALSE(is_directory_entry(""));
}

}  // namespace
}  // namespace ambrook
