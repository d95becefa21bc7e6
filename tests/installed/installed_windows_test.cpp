// get_installed_ofx_version as the command runs it, on the system's OFX plug-in folder (under
// Wine, the one of the test's own prefix).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "commands/commands.h"
#include "scratch_folder.h"
#include "sys/platform.h"
#include "windows_files.h"

namespace ambrook {
namespace {

// Works on the real system OFX folder, so the bundle is removed before and after each test. Errors
// are ignored because the bundle may not exist.
class InstalledVersionOnTheSystem : public ::testing::Test {
 protected:
  void SetUp() override { (void)sys::remove_tree(bundle_); }
  void TearDown() override { (void)sys::remove_tree(bundle_); }

  const std::filesystem::path bundle_ = sys::OFX_PLUGIN_FOLDER / L"Vornix.ofx.bundle";
};

TEST_F(InstalledVersionOnTheSystem, ReadsTheBundleInTheOfxFolder) {
  // With no bundle, the command's result carries the not-installed error.
  EXPECT_EQ(run_get_installed_ofx_version(),
            CommandResult(std::unexpected("Vornix OFX plugin not installed")));

  struct Case {
    const char* what;
    std::map<std::wstring, std::string> tree;
    const char* version;
  } cases[] = {
      {"Info.plist",
       {{L"Contents\\", ""},
        {L"Contents\\Info.plist",
         "<dict>\r\n<key>CFBundleShortVersionString</key>\r\n<string>1.2.0</string>\r\n"},
        {L"Contents\\version.txt", "9.9"}},
       "v1.2.0"},
      {"version.txt", {{L"Contents\\", ""}, {L"Contents\\version.txt", "2.0\r\n"}}, "v2.0"},
      {"neither", {{L"Contents\\", ""}}, "installed"},
  };
  // Each case rebuilds the bundle from nothing, so no file of an earlier case remains.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (void)sys::remove_tree(bundle_);
    test::make_tree(bundle_, c.tree);
    // A found version comes back as a JSON string.
    EXPECT_EQ(run_get_installed_ofx_version(), CommandResult(nlohmann::json(c.version)));
  }
}

}  // namespace
}  // namespace ambrook
