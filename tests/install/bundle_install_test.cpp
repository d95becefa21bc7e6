/*
 * Tests the plug-in install steps. Picking the version text out of an archive name is checked
 * first. Copying a bundle tree is checked next, with its links, modes and special files. Swapping
 * the installed bundle directly is checked through a staging folder and a previous folder beside
 * it. The whole install of an unpacked archive is checked last. The install tests pass an
 * elevation callback that only records whether it ran, so each can tell whether the direct install
 * sufficed. The fixture fixes the temp, source, OFX and destination paths inside a fresh scratch
 * folder; nothing there exists until a test writes it.
 */
#include "install/bundle_install.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "error_texts.h"
#include "install/install_script.h"
#include "scratch_folder.h"
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace ambrook {
namespace {

namespace fs = std::filesystem;

using testing::file_content;
using testing::put_file;
using testing::ScratchFolder;
using testing::tree_of;
using Tree = std::map<std::string, std::string>;

// The expected pieces follow one rule: the first non-empty piece between underscores that starts
// with a lowercase "v", taken whole. For example "vornix_1.2.0_Win.zip" gives "vornix", and
// "Vornix_V1.2.0_Win.zip" gives none.
TEST(FindVersionPiece, GivesTheSuccessTextsOfTheFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Vornix_v1.2.0_Win.zip", "v1.2.0"},
      {"Vornix_v1.2.0.zip", "v1.2.0.zip"},
      {"Vornix-1.2.0.zip", "unknown"},
      {"Vornix_V1.2.0_Win.zip", "unknown"},
      {"vornix_1.2.0_Win.zip", "vornix"},
      {"Vornix__v2_Win.zip", "v2"},
      {"_v3_", "v3"},
      {"", "unknown"},
      {"___", "unknown"},
  };
  for (const auto& [filename, piece] : cases) {
    SCOPED_TRACE(filename);
    // A missing piece is turned into "unknown", so the no-piece cases compare as text.
    EXPECT_EQ(find_version_piece(filename).value_or("unknown"), piece);
  }
}

// `source` is where the unpacked archive's bundle sits, and `destination` is the bundle's place in
// the OFX folder.
class BundleInstallTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  const fs::path temp = scratch / "tmp" / "ambrook-ofx-install";
  const fs::path ofx = scratch / "OFX" / "Plugins";
  const fs::path source = temp / "Vornix.ofx.bundle";
  const fs::path destination = ofx / "Vornix.ofx.bundle";
};

TEST_F(BundleInstallTest, CopiesANestedTreeWithAnEmptyFolder) {
  put_file(source / "Contents" / "Info.plist", "plist");
  put_file(source / "Contents" / "Linux-x86-64" / "Vornix.ofx", "binary");
  put_file(source / "top.txt", "");
  fs::create_directories(source / "Contents" / "Resources" / "empty");

  ASSERT_TRUE(copy_dir_recursive(source, destination).has_value());
  EXPECT_EQ(tree_of(destination), tree_of(source));
  // `tree_of` lists folders with a trailing slash, so the empty folder must show up as its own
  // entry, not only through files below it.
  EXPECT_EQ(tree_of(destination).count("Contents/Resources/empty/"), 1u);
}

#ifndef _WIN32
// POSIX links and kinds of file; the Windows form of a folder link, a junction, is in
// install_windows_test.cpp.
TEST_F(BundleInstallTest, CopiesAFolderLinkWithoutFollowingIt) {
  put_file(scratch / "outside" / "secret.txt", "outside");
  put_file(source / "file.txt", "in");
  fs::create_directory_symlink(scratch / "outside", source / "link");

  auto copied = copy_dir_recursive(source, destination);
  // The one-file copy of a link to a folder fails; nothing from behind the link is copied.
  EXPECT_FALSE(copied.has_value());
  // The path goes through the link, so a copy that followed it would have made this file.
  EXPECT_FALSE(fs::exists(destination / "link" / "secret.txt"));
}

TEST_F(BundleInstallTest, KeepsModesAndRefusesWhatIsNoFile) {
  put_file(source / "tool", "#!/bin/sh\n");
  fs::permissions(source / "tool", fs::perms::owner_all | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read |
                                       fs::perms::others_exec);
  ASSERT_TRUE(copy_dir_recursive(source, destination).has_value());
  EXPECT_EQ(fs::status(destination / "tool").permissions(),
            fs::status(source / "tool").permissions());

  // A FIFO would block a copy that opened it for reading.
  ASSERT_EQ(::mkfifo((source / "fifo").c_str(), 0644), 0);
  // This second copy goes over the tree the first one wrote. Only the FIFO is refused, and the
  // error names the destination path and the system's code 95 text.
  auto copied = copy_dir_recursive(source, destination);
  ASSERT_FALSE(copied.has_value());
  EXPECT_EQ(copied.error().text, "could not write " + (destination / "fifo").string() +
                                     ": Operation not supported (os error 95)");
}
#endif

TEST_F(BundleInstallTest, ReportsAMissingSource) {
  // The error names the source, not the destination; the message text comes from `error_texts`, as
  // it differs by platform.
  auto copied = copy_dir_recursive(scratch / "missing", destination);
  ASSERT_FALSE(copied.has_value());
  EXPECT_EQ(copied.error().text, "could not read " + (scratch / "missing").string() + ": " +
                                     testing::error_texts().no_such_file);
}

// Every case ends with the installed bundle either the new one whole or the old one as it was,
// and nothing but the bundle in the OFX folder.
TEST_F(BundleInstallTest, DirectInstallSwapsTheBundle) {
  using Outcome = DirectInstall::Outcome;
  // The old bundle has a file the new one lacks, so an install that merged into the old folder
  // instead of swapping it would leave `dropped.txt` and fail the tree comparison.
  const Tree old_bundle{
      {"Contents/", ""}, {"Contents/version.txt", "1.0"}, {"Contents/dropped.txt", "old only"}};
  const Tree new_bundle{{"Contents/", ""}, {"Contents/version.txt", "2.0"}};
  // The staging and previous folders sit beside the bundle. Every case, failing ones included,
  // must end with both gone.
  const fs::path staging = ofx / "Vornix.ofx.bundle.ambrook-staging";
  const fs::path replaced = ofx / "Vornix.ofx.bundle.ambrook-previous";
#ifdef _WIN32
  HANDLE held = INVALID_HANDLE_VALUE;  // a file of the new bundle, opened without sharing
#endif
  struct Case {
    const char* what;
    std::function<void()> set_up;  // beside the new bundle in `source`
    Outcome outcome;
    std::string error;
    bool new_installed;
  };
  const Case cases[] = {
      {"replacing the installed bundle", [] {}, Outcome::kInstalled, "", true},
      {"a first install", [&] { fs::remove_all(scratch / "OFX"); }, Outcome::kInstalled, "", true},
      {"leftovers of an earlier install beside it",
       [&] {
         // Both leftovers must be cleared. The 0.9 copy must not be taken for the earlier bundle
         // to restore.
         put_file(staging / "Contents" / "partial", "cut");
         put_file(replaced / "Contents" / "version.txt", "0.9");
       },
       Outcome::kInstalled, "", true},
      {"an install cut off between its two moves: the earlier bundle goes back first",
       [&] {
         // The installed bundle sits in the previous folder and the destination is empty. This is
         // the state after the first of the two moves.
         fs::rename(destination, replaced);
         put_file(staging / "Contents" / "version.txt", "2.0");
       },
       Outcome::kInstalled, "", true},
      {"a file in the bundle's place",
       [&] {
         fs::remove_all(destination);
         put_file(destination, "not a bundle");
       },
       Outcome::kInstalled, "", true},
#ifdef _WIN32
      {"a file of the new bundle that another program holds",
       [&] {
         put_file(source / "Contents" / "held", "");
         // A share mode of zero denies other opens, so copying this file into staging fails with a
         // sharing violation.
         held = CreateFileW((source / "Contents" / "held").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
         ASSERT_NE(held, INVALID_HANDLE_VALUE);
       },
       Outcome::kFailed,
       "Failed to install: could not write " + (staging / "Contents" / "held").string() + ": " +
           sys::error_text(ERROR_SHARING_VIOLATION) + "; the installed plug-in is unchanged",
       false},
#else
      {"a file of the new bundle that cannot be read",
       [&] { fs::create_symlink(scratch / "gone", source / "Contents" / "dangling"); },
       Outcome::kFailed,
       "Failed to install: could not write " + (staging / "Contents" / "dangling").string() +
           ": No such file or directory (os error 2); the installed plug-in is unchanged",
       false},
      {"a cut-off install, then a copy that fails: the earlier bundle is back",
       [&] {
         // The previous folder holds the only copy of the old bundle here, and the failed copy
         // must still leave it back at the destination.
         fs::rename(destination, replaced);
         fs::create_symlink(scratch / "gone", source / "Contents" / "dangling");
       },
       Outcome::kFailed,
       "Failed to install: could not write " + (staging / "Contents" / "dangling").string() +
           ": No such file or directory (os error 2); the installed plug-in is unchanged",
       false},
#endif
  };
  // Each case starts from the same state: only the old bundle is installed, and the source holds
  // the new `version.txt`. Folder entries are skipped because `put_file` makes the parent folders.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(scratch / "OFX");
    fs::remove_all(temp);
    for (const auto& [name, content] : old_bundle) {
      if (!name.ends_with("/")) put_file(destination / name, content);
    }
    put_file(source / "Contents" / "version.txt", "2.0");
    c.set_up();

    DirectInstall direct = try_direct_install(ofx, destination, source);
    EXPECT_EQ(direct.outcome, c.outcome);
    EXPECT_EQ(direct.error, c.error);
    EXPECT_EQ(tree_of(destination), c.new_installed ? new_bundle : old_bundle);
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(replaced));
#ifdef _WIN32
    // Closed after the checks so the next case's removal of `temp` can delete the held file;
    // `exchange` resets the handle so it is closed once.
    if (held != INVALID_HANDLE_VALUE) CloseHandle(std::exchange(held, INVALID_HANDLE_VALUE));
#endif
  }
}

TEST_F(BundleInstallTest, DirectInstallReportsAnOfxFolderThatCannotBeMade) {
  put_file(scratch / "file", "");
  put_file(source / "a", "a");
  // The OFX folder would lie below a regular file, so making it fails. The error says "could not
  // create" and still tells that the installed plug-in is unchanged.
  DirectInstall direct = try_direct_install(
      scratch / "file" / "Plugins", scratch / "file" / "Plugins" / "Vornix.ofx.bundle", source);
  EXPECT_EQ(direct.outcome, DirectInstall::Outcome::kFailed);
  EXPECT_EQ(direct.error, "Failed to install: could not create " +
                              (scratch / "file" / "Plugins").string() + ": " +
                              testing::error_texts().below_a_file +
                              "; the installed plug-in is unchanged");
}

TEST_F(BundleInstallTest, InstallsDirectlyWithoutElevating) {
  put_file(source / "Contents" / "version.txt", "1.2.0");
  bool launched = false;
  // The success text takes the version piece of the archive name: "Vornix_v1.2.0_Win.zip" gives
  // "Vornix v1.2.0".
  auto result = install_unpacked_bundle(temp, ofx, "Vornix_v1.2.0_Win.zip", [&](const fs::path&) {
    launched = true;
    return sys::ElevatedRun{};
  });
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, "Successfully installed Vornix v1.2.0");
  EXPECT_FALSE(launched);
  EXPECT_EQ(file_content(destination / "Contents" / "version.txt"), "1.2.0");
  // The unpack folder is removed once the install succeeds.
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(BundleInstallTest, AnArchiveWithoutTheBundleLeavesTheInstalledOneAlone) {
  put_file(destination / "Contents" / "version.txt", "1.0");
  put_file(temp / "Other.ofx.bundle" / "x", "x");
  // Only the exact name "Vornix.ofx.bundle" counts. Neither folder here is used, and the installed
  // bundle stays as it was.
  put_file(temp / "vornix.ofx.bundle" / "x", "x");  // the name is matched exactly
  bool launched = false;
  auto result = install_unpacked_bundle(temp, ofx, "Vornix_v2_Win.zip", [&](const fs::path&) {
    launched = true;
    return sys::ElevatedRun{sys::ElevatedRun::Outcome::kEnded, 0};
  });
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            "Failed to install: the archive holds no Vornix.ofx.bundle folder at its top level");
  EXPECT_FALSE(launched);
  EXPECT_EQ(tree_of(destination), (Tree{{"Contents/", ""}, {"Contents/version.txt", "1.0"}}));
}

TEST_F(BundleInstallTest, AFileNamedLikeTheBundleIsNoBundle) {
  put_file(temp / "Vornix.ofx.bundle", "not a folder");
  // A regular file carrying the bundle's name is refused with the same error as no bundle at all.
  auto result = install_unpacked_bundle(temp, ofx, "v1", [](const fs::path&) {
    return sys::ElevatedRun{sys::ElevatedRun::Outcome::kEnded, 0};
  });
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error(), ::testing::StartsWith("Failed to install: the archive holds no"));
}

TEST_F(BundleInstallTest, FailsWhenTheScriptCannotBeWritten) {
  put_file(source / "a", "a");
  // A folder in the script's place.
  fs::create_directories(temp / install_script_name(sys::path_separator()));
  // The OFX folder here could be made, yet the result is the script error. The script is therefore
  // written before any install is tried, and its failure ends the install. The unpacked files are
  // left in place.
  auto result = install_unpacked_bundle(temp, ofx, "v1", [](const fs::path&) {
    return sys::ElevatedRun{sys::ElevatedRun::Outcome::kEnded, 0};
  });
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            "Failed to create install script: " + testing::error_texts().file_on_a_folder);
  EXPECT_TRUE(fs::exists(source / "a"));
}

// The install script runs only when the system refuses the direct install (readonly_ofx_folder.sh
// tests that); a failure for another cause is the command's error.
TEST_F(BundleInstallTest, ReportsAFailedDirectInstallWithoutElevating) {
  put_file(scratch / "blocked", "");
  put_file(source / "Contents" / "version.txt", "1.2.0");
  bool launched = false;
  // The OFX folder would lie below a file. The failure is not a refusal by the system, so the
  // callback is not run, and `temp` is still removed.
  auto result = install_unpacked_bundle(
      temp, scratch / "blocked" / "Plugins", "Vornix_v1.2_Win.zip", [&](const fs::path&) {
        launched = true;
        return sys::ElevatedRun{sys::ElevatedRun::Outcome::kEnded, 0};
      });
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error(), ::testing::StartsWith("Failed to install: could not create "));
  EXPECT_FALSE(launched);
  EXPECT_FALSE(fs::exists(temp));
}

}  // namespace
}  // namespace ambrook
