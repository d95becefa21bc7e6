/*
 * Tests get_installed_ofx_version on a temporary OFX folder, and the prefix_with_v and white space
 * helpers that it uses. Each test gets a random folder; write creates files under the plugin
 * bundle and overwrites them between cases. Together the cases show the order of the lookup. No
 * bundle path means not installed. Otherwise the first string after CFBundleShortVersionString in
 * Info.plist is used verbatim with a v in front. Failing that, version.txt trimmed of Unicode
 * White_Space is used, with a v added unless it already starts with v or V. Failing both, the
 * answer is "installed".
 */
#include "installed/installed_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "installed/plugin_bundle.h"
#include "text/white_space.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;

// A fresh OFX folder in the temporary folder, removed after each test.
class InstalledVersionTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // A random suffix keeps each run in its own folder.
    ofx_ = fs::temp_directory_path() / ("ambrook-installed-test-" + std::to_string(random()));
    fs::create_directories(ofx_);
  }
  // Removes the whole tree, including any links that a test made.
  void TearDown() override { fs::remove_all(ofx_); }

  fs::path bundle() const { return ofx_ / PLUGIN_BUNDLE_NAME; }
  // Creates missing parent folders. The stream truncates, so a later write replaces the file's
  // earlier content.
  void write(const fs::path& relative, const std::string& bytes) const {
    const fs::path path = bundle() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::expected<std::string, std::string> installed() const {
    return get_installed_ofx_version(ofx_);
  }

  fs::path ofx_;
};

// Inserts after_key right after the version key, so each case controls exactly what follows it.
std::string plist_with(const std::string& after_key) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>CFBundleName</key>\n\t<string>Vornix</string>\n"
         "\t<key>CFBundleShortVersionString</key>\n" +
         after_key + "\n</dict>\n</plist>\n";
}

TEST_F(InstalledVersionTest, NoBundleIsNotInstalled) {
  EXPECT_EQ(installed(), std::unexpected(std::string("Vornix OFX plugin not installed")));
  // A bundle with another name does not count.
  fs::create_directories(ofx_ / "Other.ofx.bundle/Contents");
  EXPECT_EQ(installed(), std::unexpected(std::string("Vornix OFX plugin not installed")));
}

TEST_F(InstalledVersionTest, BrokenLinkAsBundleIsNotInstalled) {
  std::error_code error;
  // A dangling link at the bundle's path. Where links cannot be made, the test is skipped.
  fs::create_symlink(ofx_ / "missing", bundle(), error);
  if (error) GTEST_SKIP() << "no symbolic links here: " << error.message();
  EXPECT_EQ(installed(), std::unexpected(std::string("Vornix OFX plugin not installed")));
}

TEST_F(InstalledVersionTest, BundleWithoutVersionFilesIsInstalled) {
  // The bundle folder alone counts as installed.
  fs::create_directories(bundle());
  EXPECT_EQ(installed(), "installed");
  // An Info.plist that is a folder is ignored, not read.
  fs::create_directories(bundle() / "Contents/Info.plist");  // a folder, not a file
  EXPECT_EQ(installed(), "installed");
}

TEST_F(InstalledVersionTest, FileInPlaceOfBundleIsInstalled) {
  // Anything at the bundle's path counts, even a regular file.
  std::ofstream(bundle()) << "not a folder";
  EXPECT_EQ(installed(), "installed");
}

TEST_F(InstalledVersionTest, ReadsPlistValueAsItLies) {
  // The string's content is kept exactly: spaces, entities and a leading v stay, and an empty
  // string gives "v". The first <string> after the key wins, even past an <integer>.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\t<string>1.2.0</string>", "v1.2.0"},
      {"<string> 1.2.0 </string>", "v 1.2.0 "},
      {"<string>v1.2.0</string>", "vv1.2.0"},
      {"<string></string>", "v"},
      {"<string>1.2&amp;3</string>", "v1.2&amp;3"},
      {"<integer>7</integer>\n<string>2.0</string>", "v2.0"},
  };
  // version.txt holds another value, so every expected value here shows that the plist was the
  // source.
  write("Contents/version.txt", "9.9.9");
  for (const auto& [after_key, version] : cases) {
    SCOPED_TRACE(after_key);
    write("Contents/Info.plist", plist_with(after_key));
    EXPECT_EQ(installed(), version);
  }
}

TEST_F(InstalledVersionTest, PlistWithoutVersionFallsToVersionText) {
  // Each of these plists gives no version: the key differs in case, no string follows the key, the
  // string is unclosed, the string comes before the key, or the bytes are not valid UTF-8.
  const std::vector<std::string> plists = {
      "<plist><dict><key>CFBundleName</key><string>Vornix</string></dict></plist>",
      "<key>cfbundleshortversionstring</key><string>1.0</string>",
      "<key>CFBundleShortVersionString</key>",
      "<key>CFBundleShortVersionString</key><string>1.0",
      // The string before the key does not count.
      "<string>0.1</string><key>CFBundleShortVersionString</key>",
      // A binary plist: not valid UTF-8.
      std::string("bplist00\xD1\x01\x02_\x10\x1a"
                  "CFBundleShortVersionString\xFF\xFE",
                  40),
      "<key>CFBundleShortVersionString</key><string>\xC3(</string>",
  };
  // Every case must fall back to this file, trimmed to 1.2.0.
  write("Contents/version.txt", "1.2.0\n");
  for (const std::string& plist : plists) {
    SCOPED_TRACE(testing::PrintToString(plist));
    write("Contents/Info.plist", plist);
    EXPECT_EQ(installed(), "v1.2.0");
  }
}

TEST_F(InstalledVersionTest, ReadsTrimmedVersionText) {
  // Unicode White_Space is trimmed at both ends, inner spaces stay, and a leading v or V
  // suppresses the prefix. Empty text, text of only white space or text that is not UTF-8 gives
  // "installed".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1.2.0\n", "v1.2.0"},
      {"\r\n\t 1.2.0 \r\n", "v1.2.0"},
      {"V2.0", "V2.0"},
      {"v2.0\n", "v2.0"},
      {"version 3", "version 3"},
      {"1.2 beta", "v1.2 beta"},
      {"\xC2\xA0\xE3\x80\x80"
       "1.0\xE2\x80\xA8\xC2\x85",
       "v1.0"},  // NBSP, ideographic space, U+2028, NEL
      {"\xEF\xBB\xBF"
       "1.0",
       "v\xEF\xBB\xBF"
       "1.0"},  // U+FEFF is no White_Space
      {"\xE2\x80\x8B"
       "1.0",
       "v\xE2\x80\x8B"
       "1.0"},  // nor is U+200B
      {"", "installed"},
      {" \n\t\r\x0B\x0C", "installed"},
      {"1.0\xFF", "installed"},  // not UTF-8
  };
  for (const auto& [text, version] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    write("Contents/version.txt", text);
    EXPECT_EQ(installed(), version);
  }
}

TEST_F(InstalledVersionTest, PlistWinsOverVersionText) {
  // The plist wins even when version.txt also holds a version.
  write("Contents/Info.plist", plist_with("<string>1.2.0</string>"));
  write("Contents/version.txt", "3.0");
  EXPECT_EQ(installed(), "v1.2.0");
}

TEST(PrefixWithV, PutsVInFront) {
  // The v is added without looking at the text, so an empty text gives "v" and "v1" gives "vv1".
  EXPECT_EQ(prefix_with_v(""), "v");
  EXPECT_EQ(prefix_with_v("v1"), "vv1");
}

TEST(TrimWhiteSpace, EveryWhiteSpaceCharacterAndNoOther) {
  // The White_Space code points below 0x3100 outside the range 0x2000–0x200A, which is tested
  // apart below.
  const std::vector<char32_t> white = {0x09, 0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                       0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  // Each code point below 0x3100 is tried, so every character that is not listed must be refused.
  for (char32_t c = 0; c < 0x3100; ++c) {
    const bool expected =
        std::ranges::find(white, c) != white.end() || (c >= 0x2000 && c <= 0x200A);
    EXPECT_EQ(text::is_white_space(c), expected) << std::hex << static_cast<unsigned>(c);
  }
  // U+2000 and U+200A are trimmed at the ends while the inner space stays.
  EXPECT_EQ(text::trim_white_space("\xE2\x80\x80x y\xE2\x80\x8A"), "x y");
  // An invalid byte does not stop trimming; it stays, and only the spaces around it go.
  EXPECT_EQ(text::trim_white_space(" \xFF "), "\xFF");
}

}  // namespace
}  // namespace ambrook
