#include "install/bundle_install.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "install/install_script.h"
#include "scratch_folder.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;

using testing::file_content;
using testing::put_file;
using testing::ScratchFolder;
using testing::tree_of;
using Tree = std::map<std::string, std::string>;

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
    EXPECT_EQ(find_version_piece(filename).value_or("unknown"), piece);
  }
}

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
  EXPECT_EQ(tree_of(destination).count("Contents/Resources/empty/"), 1u);
}

TEST_F(BundleInstallTest, CopiesAFolderLinkWithoutFollowingIt) {
  put_file(scratch / "outside" / "secret.txt", "outside");
  put_file(source / "file.txt", "in");
  fs::create_directory_symlink(scratch / "outside", source / "link");

  auto copied = copy_dir_recursive(source, destination);
  // The one-file copy of a link to a folder fails; nothing from behind the link is copied.
  EXPECT_FALSE(copied.has_value());
  EXPECT_FALSE(fs::exists(destination / "link" / "secret.txt"));
}

TEST_F(BundleInstallTest, ReportsAMissingSource) {
  auto copied = copy_dir_recursive(scratch / "missing", destination);
  ASSERT_FALSE(copied.has_value());
  EXPECT_THAT(copied.error(), ::testing::HasSubstr("(os error 2)"));
}

TEST_F(BundleInstallTest, DirectInstallReplacesTheInstalledBundle) {
  put_file(destination / "Contents" / "version.txt", "1.0");
  put_file(destination / "Contents" / "dropped.txt", "old only");
  put_file(source / "Contents" / "version.txt", "2.0");

  ASSERT_TRUE(try_direct_install(ofx, destination, source));
  EXPECT_EQ(tree_of(destination), (Tree{{"Contents/", ""}, {"Contents/version.txt", "2.0"}}));
}

TEST_F(BundleInstallTest, DirectInstallFailsWhenTheOfxFolderCannotBeMade) {
  put_file(scratch / "file", "");
  put_file(source / "a", "a");
  EXPECT_FALSE(try_direct_install(scratch / "file" / "Plugins",
                                  scratch / "file" / "Plugins" / "Vornix.ofx.bundle", source));
}

TEST_F(BundleInstallTest, InstallsDirectlyWithoutElevating) {
  put_file(source / "Contents" / "version.txt", "1.2.0");
  bool launched = false;
  auto result = install_unpacked_bundle(temp, ofx, "Vornix_v1.2.0_Win.zip", [&](const fs::path&) {
    launched = true;
    return sys::ElevatedRun{};
  });
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, "Successfully installed Vornix v1.2.0");
  EXPECT_FALSE(launched);
  EXPECT_EQ(file_content(destination / "Contents" / "version.txt"), "1.2.0");
  EXPECT_FALSE(fs::exists(temp));
}

TEST_F(BundleInstallTest, AnArchiveWithoutTheBundleLeavesTheInstalledOneAlone) {
  put_file(destination / "Contents" / "version.txt", "1.0");
  put_file(temp / "Other.ofx.bundle" / "x", "x");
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
  auto result = install_unpacked_bundle(temp, ofx, "v1", [](const fs::path&) {
    return sys::ElevatedRun{sys::ElevatedRun::Outcome::kEnded, 0};
  });
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Failed to create install script: Is a directory (os error 21)");
  EXPECT_TRUE(fs::exists(source / "a"));
}

// The OFX folder below a plain file: the direct install always fails there.
TEST_F(BundleInstallTest, ElevatesWhenTheDirectInstallFails) {
  using Outcome = sys::ElevatedRun::Outcome;
  struct Case {
    const char* what;
    sys::ElevatedRun run;
    std::optional<std::string> success;
    std::string error;
  };
  const Case cases[] = {
      {"refused", {Outcome::kRefusedByUser, 126}, std::nullopt, "Installation cancelled by user"},
      {"not started",
       {Outcome::kNotStarted, 2},
       std::nullopt,
       "Failed to install. Please right-click the installer and select 'Run as administrator'."},
      {"ended with 0", {Outcome::kEnded, 0}, "Successfully installed Vornix v1.2.0", ""},
      {"ended with 1",
       {Outcome::kEnded, 1},
       std::nullopt,
       "Failed to install: the install script ended with status 1"},
  };
  put_file(scratch / "blocked", "");
  const fs::path blocked_ofx = scratch / "blocked" / "Plugins";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put_file(source / "Contents" / "version.txt", "1.2.0");
    int launches = 0;
    std::string script_seen;
    bool source_there = false;
    auto result =
        install_unpacked_bundle(temp, blocked_ofx, "Vornix_v1.2.0_Win.zip", [&](const fs::path& s) {
          ++launches;
          script_seen = file_content(s);
          source_there = fs::exists(source / "Contents" / "version.txt");
          return c.run;
        });
    EXPECT_EQ(launches, 1);
    EXPECT_EQ(script_seen,
              install_script({blocked_ofx.string(), (blocked_ofx / "Vornix.ofx.bundle").string(),
                              source.string()},
                             sys::path_separator()));
    EXPECT_TRUE(source_there) << "the bundle must stay while the elevated copy runs";
    if (c.success) {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(*result, *c.success);
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.error);
    }
    EXPECT_FALSE(fs::exists(temp));
  }
}

}  // namespace
}  // namespace ambrook
