#include "install/install_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "scratch_folder.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;

using testing::ScratchFolder;

TEST(WindowsInstallScript, IsFourLineFeedEndedLines) {
  const InstallScriptPaths paths{"C:\\Program Files\\Common Files\\OFX\\Plugins",
                                 "C:\\Program Files\\Common Files\\OFX\\Plugins\\Vornix.ofx.bundle",
                                 "C:\\Temp\\ambrook-ofx-install\\Vornix.ofx.bundle"};
  EXPECT_EQ(windows_install_script(paths),
            "@echo off\n"
            "if not exist \"C:\\Program Files\\Common Files\\OFX\\Plugins\" mkdir \"C:\\Program "
            "Files\\Common Files\\OFX\\Plugins\"\n"
            "if exist \"C:\\Program Files\\Common Files\\OFX\\Plugins\\Vornix.ofx.bundle\" rmdir "
            "/s /q \"C:\\Program Files\\Common Files\\OFX\\Plugins\\Vornix.ofx.bundle\"\n"
            "xcopy /e /i /h /y \"%~dp0Vornix.ofx.bundle\" \"C:\\Program "
            "Files\\Common Files\\OFX\\Plugins\\Vornix.ofx.bundle\"\n");
}

// The user's temporary folder never reaches the file: no code page can garble
// it, and a "%" in it cannot name a variable.
TEST(WindowsInstallScript, KeepsTheUsersFolderOutOfTheFile) {
  const InstallScriptPaths paths{"C:\\OFX 100%", "C:\\OFX 100%\\Vornix.ofx.bundle",
                                 "C:\\Users\\Jos\xC3\xA9\\100%\\%TEMP%\\Vornix.ofx.bundle"};
  const std::string script = windows_install_script(paths);
  EXPECT_EQ(script,
            "@echo off\n"
            "if not exist \"C:\\OFX 100%%\" mkdir \"C:\\OFX 100%%\"\n"
            "if exist \"C:\\OFX 100%%\\Vornix.ofx.bundle\" rmdir /s /q \"C:\\OFX "
            "100%%\\Vornix.ofx.bundle\"\n"
            "xcopy /e /i /h /y \"%~dp0Vornix.ofx.bundle\" \"C:\\OFX 100%%\\Vornix.ofx.bundle\"\n");
  EXPECT_EQ(script.find("Jos"), std::string::npos);
}

// The shell script, run by /bin/sh on folders whose names hold the shell's
// special characters, copies exactly the named folders.
TEST(PosixInstallScript, CopiesTheBundleWhateverThePathsHold) {
  ScratchFolder scratch;
  const std::string odd = "it's $HOME `id` \"q\" \\ *\nline";
  const auto ofx = scratch / (odd + " OFX") / "Plugins";
  const auto source = scratch / (odd + " temp") / "Vornix.ofx.bundle";
  const auto destination = ofx / "Vornix.ofx.bundle";
  testing::put_file(source / "Contents" / "version.txt", "2.0");
  testing::put_file(destination / "Contents" / "old.txt", "old");

  const std::string script_path = (scratch / "install.sh").string();
  testing::put_file(script_path,
                    posix_install_script({ofx.string(), destination.string(), source.string()}));
  ASSERT_EQ(std::system(("/bin/sh '" + script_path + "'").c_str()), 0);

  EXPECT_EQ(
      testing::tree_of(destination),
      (std::map<std::string, std::string>{{"Contents/", ""}, {"Contents/version.txt", "2.0"}}));
  EXPECT_EQ(testing::tree_of(scratch / "$HOME"), (std::map<std::string, std::string>{}));
}

TEST(PosixInstallScript, EndsWithAFailingStatusWhenAStepFails) {
  ScratchFolder scratch;
  testing::put_file(scratch / "file", "");
  const auto ofx = scratch / "file" / "Plugins";  // below a file: mkdir fails
  const std::string script_path = (scratch / "install.sh").string();
  testing::put_file(script_path, posix_install_script({ofx.string(), (ofx / "b").string(),
                                                       (scratch / "src").string()}));
  EXPECT_NE(std::system(("/bin/sh '" + script_path + "' 2>/dev/null").c_str()), 0);
}

TEST(InstallScript, IsChosenByThePlatformsPathSeparator) {
  const InstallScriptPaths paths{"/ofx", "/ofx/Vornix.ofx.bundle",
                                 "/work-folder/Vornix.ofx.bundle"};
  struct Case {
    char separator;
    std::string_view name;
    std::string text;
  };
  const Case cases[] = {
      {'\\', "install_ofx.bat", windows_install_script(paths)},
      {'/', "install_ofx.sh", posix_install_script(paths)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.separator);
    EXPECT_EQ(install_script_name(c.separator), c.name);
    EXPECT_EQ(install_script(paths, c.separator), c.text);
  }
}

}  // namespace
}  // namespace ambrook
