// Runs only inside readonly_ofx_folder.sh, which bind-mounts a read-only OFX
// folder in a private mount namespace, so that even root cannot write there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "install/bundle_install.h"
#include "scratch_folder.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;
using testing::put_file;
using testing::tree_of;

TEST(ReadOnlyOfxFolder, TakesTheElevationPath) {
  const char* readonly = std::getenv("AMBROOK_TEST_READONLY_OFX");
  // Without the variable that the mount script sets, the test is skipped rather than run against a
  // writable folder.
  if (readonly == nullptr) GTEST_SKIP() << "needs the read-only mount of readonly_ofx_folder.sh";
  const fs::path ofx = readonly;
  const auto installed = tree_of(ofx);
  ASSERT_EQ(installed.count("Vornix.ofx.bundle/Contents/version.txt"), 1u);

  testing::ScratchFolder scratch;
  const fs::path temp = scratch / "ambrook-ofx-install";
  put_file(temp / "Vornix.ofx.bundle" / "Contents" / "version.txt", "2.0");
  std::vector<fs::path> scripts;
  // The callback only records the script and reports a clean end without running it, so the folder
  // can change only through the direct install.
  auto result = install_unpacked_bundle(temp, ofx, "Vornix_v2.0_Win.zip", [&](const fs::path& s) {
    scripts.push_back(s);
    return sys::ElevatedRun{sys::ElevatedRun::Outcome::kEnded, 0};
  });
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(*result, "Successfully installed Vornix v2.0");
  ASSERT_EQ(scripts.size(), 1u);
  // The elevated script must be written inside the temporary install folder, next to the unpacked
  // bundle.
  EXPECT_EQ(scripts[0].parent_path(), temp);
  // The read-only mount refuses the direct install, which must leave the installed bundle exactly
  // as it was.
  EXPECT_EQ(tree_of(ofx), installed) << "the refused direct install changed the folder";
}

}  // namespace
}  // namespace ambrook
