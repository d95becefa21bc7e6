// The install from the unpacked archive on: the copy, the batch file and its run through cmd.exe
// with the "runas" verb. The elevated cases install into the system's OFX plug-in folder, so on
// Windows they ask for administrator rights; under Wine they write into the test's own prefix.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "commands/commands.h"
#include "install/bundle_install.h"
#include "install/entry_target.h"
#include "install/install_script.h"
#include "scratch_folder.h"
#include "sys/platform.h"
#include "windows_files.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;
using test::make_folder;
using test::make_tree;
using test::read_file;
using TestFolder = testing::ScratchFolder;
using test::tree_of;
using test::write_file;
using ::testing::MatchesRegex;
using Tree = std::map<std::wstring, std::string>;

const Tree kBundle = {
    {L"Contents\\", ""},
    {L"Contents\\Info.plist", "<key>CFBundleShortVersionString</key>\n<string>1.2.0</string>\n"},
    {L"Contents\\Resources\\", ""},
    {L"Contents\\Win64\\", ""},
    {L"Contents\\Win64\\Vornix.ofx", std::string("MZ\x90\0\x03", 5)},
};

TEST(EntryTargetPath, KeepsEveryEntryBelowTheFolder) {
  const fs::path folder = L"C:\\Temp\\ambrook-ofx-install";
  struct Good {
    const char* name;
    const wchar_t* target;
  } good[] = {
      {"Vornix.ofx.bundle/Contents/Info.plist", L"Vornix.ofx.bundle\\Contents\\Info.plist"},
      {"/a\\b//c", L"a\\b\\c"},
      {"Vornix.ofx.bundle\\", L"Vornix.ofx.bundle"},
      {"caf\xC3\xA9 50%.txt", L"caf\u00E9 50%.txt"},
  };
  for (const Good& c : good) {
    SCOPED_TRACE(c.name);
    auto target = entry_target_path(folder, c.name);
    ASSERT_TRUE(target.has_value()) << target.error();
    EXPECT_EQ(target->native(), (folder / c.target).native());
  }
  // The path library reads any character followed by ":" as a root name on Windows.
  for (const char* bad : {"1:/x", "a/1:/x", "\xC3\xA9:x", "C:x", "a\\..\\..\\x"}) {
    SCOPED_TRACE(bad);
    auto target = entry_target_path(folder, bad);
    EXPECT_FALSE(target.has_value()) << target->string();
  }
}

TEST(CopyDirRecursive, CopiesNestedAndEmptyFolders) {
  TestFolder folder;
  make_tree(folder / L"source", kBundle);
  auto copied = copy_dir_recursive(folder / L"source", folder / L"target" / L"deeper");
  ASSERT_TRUE(copied.has_value()) << copied.error().text;
  EXPECT_EQ(tree_of(folder / L"target" / L"deeper"), kBundle);
}

TEST(CopyDirRecursive, CopiesAFolderLinkAsOneFileWithoutFollowingIt) {
  TestFolder folder;
  TestFolder outside;
  write_file(outside / L"secret.txt", "outside");
  make_tree(folder / L"source", {{L"a.txt", "a"}});
  test::make_junction(folder / L"source" / L"link", outside.path());

  auto copied = copy_dir_recursive(folder / L"source", folder / L"target");
  // CopyFileExW opens what the link points to, a folder, which it cannot copy as one file.
  ASSERT_FALSE(copied.has_value());
  EXPECT_THAT(copied.error().text, MatchesRegex("could not write .+ \\(os error \\d+\\)"));
  Tree target = tree_of(folder / L"target");
  EXPECT_EQ(target.count(L"link\\"), 0u);
  EXPECT_EQ(target.count(L"link\\secret.txt"), 0u);
  EXPECT_EQ(read_file(outside / L"secret.txt"), "outside");
}

const Tree kOldBundle = {
    {L"Contents\\", ""}, {L"Contents\\Info.plist", "old"}, {L"old.txt", "old"}};

// The system's OFX folder holds an old bundle.
class SystemBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    remove_all();
    make_tree(destination_, kOldBundle);
  }
  void TearDown() override { remove_all(); }
  void remove_all() {
    for (const fs::path& path : {destination_, staging_, replaced_}) {
      SetFileAttributesW((path / L"stuck.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
      (void)sys::remove_tree(path);
    }
  }
  // A read-only file left in the staging folder stops the direct install as missing rights
  // would: the system refuses its removal.
  void make_stuck_staging() {
    make_folder(staging_);
    write_file(staging_ / L"stuck.txt", "");
    ASSERT_TRUE(SetFileAttributesW((staging_ / L"stuck.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  }
  // Only the bundle is left in the OFX folder: nothing beside it.
  void expect_only_the_bundle() {
    EXPECT_FALSE(sys::path_exists(staging_));
    EXPECT_FALSE(sys::path_exists(replaced_));
  }

  const fs::path destination_ = sys::OFX_PLUGIN_FOLDER / L"Vornix.ofx.bundle";
  const fs::path staging_ = sys::OFX_PLUGIN_FOLDER / L"Vornix.ofx.bundle.ambrook-staging";
  const fs::path replaced_ = sys::OFX_PLUGIN_FOLDER / L"Vornix.ofx.bundle.ambrook-previous";
};

TEST_F(SystemBundle, TheDirectInstallSwapsTheBundle) {
  TestFolder user_temp;
  fs::path temp = user_temp / L"ambrook-ofx-install";
  make_tree(temp / L"Vornix.ofx.bundle", kBundle);
  auto result = install_unpacked_bundle(temp, sys::OFX_PLUGIN_FOLDER, "Vornix_v1.2.0_Win.zip",
                                        [](const fs::path&) {
                                          ADD_FAILURE() << "the direct install was refused";
                                          return sys::ElevatedRun{};
                                        });
  EXPECT_EQ(result, "Successfully installed Vornix v1.2.0");
  EXPECT_EQ(tree_of(destination_), kBundle);
  expect_only_the_bundle();
}

// A host that has a file of the bundle open keeps the bundle as it is.
TEST_F(SystemBundle, ABundleInUseIsLeftAsItWas) {
  const fs::path plist = destination_ / L"Contents" / L"Info.plist";
  HANDLE held = CreateFileW(plist.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::string in_use =
      "Failed to install: the plug-in is in use: " + sys::path_to_utf8(plist).value() +
      " cannot be moved or removed. Close the programs that use it and try "
      "again.";
  TestFolder user_temp;
  fs::path temp = user_temp / L"ambrook-ofx-install";
  make_tree(temp / L"Vornix.ofx.bundle", kBundle);
  auto direct = install_unpacked_bundle(temp, sys::OFX_PLUGIN_FOLDER, "v1", [](const fs::path&) {
    ADD_FAILURE() << "elevation cannot free a file in use";
    return sys::ElevatedRun{};
  });
  EXPECT_EQ(direct, std::unexpected(in_use));

  // The install script, run when the direct install is refused, ends so when it cannot move
  // the bundle aside.
  make_tree(temp / L"Vornix.ofx.bundle", kBundle);
  make_stuck_staging();
  auto elevated = install_unpacked_bundle(temp, sys::OFX_PLUGIN_FOLDER, "v1", [](const fs::path&) {
    return sys::ElevatedRun{sys::ElevatedRun::Outcome::kEnded, kScriptInUse};
  });
  CloseHandle(held);
  EXPECT_EQ(elevated, std::unexpected(in_use));
  EXPECT_EQ(tree_of(destination_), kOldBundle);
  EXPECT_FALSE(sys::path_exists(replaced_));
}

// The direct install is refused (make_stuck_staging), so the install script has to run; it
// runs for real once the file may go.
class ElevatedInstall : public SystemBundle {
 protected:
  void SetUp() override {
    SystemBundle::SetUp();
    make_stuck_staging();
  }

  // Installs the bundle unpacked in `user_temp`'s install folder, running the script for real;
  // `lose_source` takes the bundle away from the script first.
  std::expected<std::string, std::string> install_from(const fs::path& user_temp,
                                                       bool lose_source = false) {
    fs::path temp = user_temp / L"ambrook-ofx-install";
    make_tree(temp / L"Vornix.ofx.bundle", kBundle);
    auto result = install_unpacked_bundle(
        temp, sys::OFX_PLUGIN_FOLDER, "Vornix_v1.2.0_Win.zip", [&](const fs::path& script) {
          ++launches_;
          SetFileAttributesW((staging_ / L"stuck.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
          if (lose_source) {
            (void)sys::remove_tree(temp / L"Vornix.ofx.bundle");
          }
          return sys::run_elevated_script(script);
        });
    EXPECT_FALSE(sys::path_exists(temp)) << "the temporary install folder is removed";
    return result;
  }

  void expect_installs_from(const wchar_t* name) {
    TestFolder user_temp(name);
    SCOPED_TRACE(sys::path_to_utf8(user_temp.path()).value());
    launches_ = 0;
    EXPECT_EQ(install_from(user_temp.path()), "Successfully installed Vornix v1.2.0");
    EXPECT_EQ(launches_, 1);
    EXPECT_EQ(tree_of(destination_), kBundle);
    expect_only_the_bundle();
    EXPECT_EQ(run_get_installed_ofx_version(), nlohmann::json("v1.2.0"));
  }

  int launches_ = 0;
};

TEST_F(ElevatedInstall, WritesTheBatchFileByteForByte) {
  TestFolder user_temp;
  fs::path temp = user_temp / L"ambrook-ofx-install";
  make_tree(temp / L"Vornix.ofx.bundle", kBundle);
  fs::path script_path;
  std::string script;
  auto result = install_unpacked_bundle(
      temp, sys::OFX_PLUGIN_FOLDER, "Vornix_v2_Win.zip", [&](const fs::path& path) {
        script_path = path;
        script = read_file(path);
        return sys::ElevatedRun{sys::ElevatedRun::Outcome::kEnded, 0};
      });
  EXPECT_EQ(result, "Successfully installed Vornix v2");
  EXPECT_EQ(script_path, temp / L"install_ofx.bat");
  const InstallScriptPaths paths{
      "C:\\Program Files\\Common Files\\OFX\\Plugins",
      "C:\\Program Files\\Common Files\\OFX\\Plugins\\Vornix.ofx.bundle",
      sys::path_to_utf8(temp / L"Vornix.ofx.bundle").value(),
      "C:\\Program Files\\Common Files\\OFX\\Plugins\\Vornix.ofx.bundle.ambrook-staging",
      "C:\\Program Files\\Common Files\\OFX\\Plugins\\Vornix.ofx.bundle.ambrook-previous"};
  // The text itself, byte for byte, is the platform-free test's.
  EXPECT_EQ(script, windows_install_script(paths));
  EXPECT_EQ(script.size(), 2700u);
}

TEST_F(ElevatedInstall, TheBatchFileInstallsTheBundle) {
  for (const wchar_t* name : {L"plain", L"Jos\u00E9", L"\u65E5\u672C with space"}) {
    expect_installs_from(name);
    SetUp();
  }
}

TEST_F(ElevatedInstall, TheBatchFileInstallsFromAFolderWithAPercentSign) {
  if (test::running_under_wine()) {
    GTEST_SKIP() << "Wine's cmd.exe reads the text that %~dp0 gives as batch text again, so a "
                    "\"%\" in the batch file's folder is lost";
  }
  expect_installs_from(L"50% off");
}

TEST_F(ElevatedInstall, AFailingBatchFileLeavesTheBundleAsItWas) {
  TestFolder user_temp;
  auto result = install_from(user_temp.path(), /*lose_source=*/true);
  EXPECT_EQ(launches_, 1);
  EXPECT_EQ(result, std::unexpected<std::string>(
                        "Failed to install: the install script could not copy the new bundle; "
                        "the installed plug-in is unchanged"));
  EXPECT_EQ(tree_of(destination_), kOldBundle);
  expect_only_the_bundle();
}

}  // namespace
}  // namespace ambrook
