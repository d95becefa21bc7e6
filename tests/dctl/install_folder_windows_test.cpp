#include <gtest/gtest.h>

#include "dctl/install_folder.h"
#include "sys/platform.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;

// The folder has a root and no drive, so it lies on the drive of the current folder.
TEST(DctlInstallFolder, LiesOnTheCurrentDrive) {
  fs::path folder = dctl_install_folder();
  EXPECT_FALSE(folder.has_root_name());
  EXPECT_TRUE(folder.has_root_directory());
  EXPECT_EQ(fs::absolute(folder).root_name(), fs::current_path().root_name());
  EXPECT_EQ(sys::path_to_utf8(folder / sys::path_from_utf8("Film Look.dctl")),
            "/Library\\Application Support\\Blackmagic Design\\DaVinci Resolve\\LUT\\DCTL\\Ambrook"
            "\\Film Look.dctl");
}

}  // namespace
}  // namespace ambrook
