// The version files as the window's thread meets them on a POSIX system: links
// to devices, FIFOs, folders and long files must neither block nor be read
// without end; a link to a regular file is read like the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "installed/installed_version.h"
#include "installed/plugin_bundle.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;

// Each test gets a random temporary OFX folder with the bundle's Contents folder already made.
class SpecialVersionFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    ofx_ = fs::temp_directory_path() / ("ambrook-special-files-test-" + std::to_string(random()));
    fs::create_directories(contents());
  }
  void TearDown() override { fs::remove_all(ofx_); }

  fs::path contents() const { return ofx_ / PLUGIN_BUNDLE_NAME / "Contents"; }
  void write(const fs::path& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  fs::path ofx_;
};

// The smallest plist text from which the reader takes v1.2.0.
const std::string kPlist = "<key>CFBundleShortVersionString</key><string>1.2.0</string>";

// version.txt always holds 3.0, so "v3.0" shows that Info.plist was skipped and "installed" shows
// that version.txt was skipped too. Nothing may block or read without end.
TEST_F(SpecialVersionFiles, OnlyRegularFilesOfAtMostOneMebibyteAreRead) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& contents)> make;
    std::string version;
  };
  // An ASSERT inside the lambda leaves only the lambda, but it still marks the test as failed.
  auto fifo = [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
  // The key followed by spaces, 1048576 bytes in all, so the file is exactly 1 MiB and the key
  // lies at its start.
  const std::string key_then_padding = kPlist + std::string((1 << 20) - kPlist.size(), ' ');
  const Case cases[] = {
      {"Info.plist a FIFO", [&](const fs::path& c) { fifo(c / "Info.plist"); }, "v3.0"},
      {"version.txt a FIFO",
       [&](const fs::path& c) {
         // The regular version.txt goes first, so that the special file can take its name.
         fs::remove(c / "version.txt");
         fifo(c / "version.txt");
       },
       "installed"},
      {"Info.plist a link to an endless device",
       [](const fs::path& c) { fs::create_symlink("/dev/zero", c / "Info.plist"); }, "v3.0"},
      {"version.txt a link to an endless device",
       [](const fs::path& c) {
         fs::remove(c / "version.txt");
         fs::create_symlink("/dev/zero", c / "version.txt");
       },
       "installed"},
      {"Info.plist a link to a folder",
       [](const fs::path& c) { fs::create_directory_symlink(c, c / "Info.plist"); }, "v3.0"},
      {"Info.plist a link to a regular file",
       [&](const fs::path& c) {
         std::ofstream(c / "real.plist") << kPlist;
         // The relative target resolves inside Contents, next to the link.
         fs::create_symlink("real.plist", c / "Info.plist");
       },
       "v1.2.0"},
      {"Info.plist of exactly 1 MiB",
       [&](const fs::path& c) { std::ofstream(c / "Info.plist") << key_then_padding; }, "v1.2.0"},
      {"Info.plist one byte longer",
       [&](const fs::path& c) { std::ofstream(c / "Info.plist") << key_then_padding << ' '; },
       "v3.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Contents is made afresh for each case, so a FIFO or link from an earlier case does not carry
    // over.
    fs::remove_all(contents());
    fs::create_directories(contents());
    write(contents() / "version.txt", "3.0\n");
    c.make(contents());
    // The version must come back without hanging on a FIFO or device.
    EXPECT_EQ(get_installed_ofx_version(ofx_), c.version);
  }
}

}  // namespace
}  // namespace ambrook
