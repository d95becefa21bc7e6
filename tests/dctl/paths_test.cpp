/*
 * Checks the install folder's text and which names check_dctl_file_name accepts. A name is kept
 * when it stays below the folder once its dot segments are resolved, with either slash acting as a
 * separator. It is refused when it climbs out, is rooted or starts with a letter and a colon, or
 * when it holds a C0, DEL or C1 control character. Where the platform reserves Windows names, a
 * name is also refused when it names a device or holds a colon.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dctl/file_name_check.h"
#include "dctl/install_folder.h"
#include "sys/platform.h"

namespace ambrook {
namespace {

TEST(DctlInstallFolder, JoinsThePiecesWithTheSeparator) {
  EXPECT_EQ(dctl_install_folder_text('/'),
            "/Library/Application Support/Blackmagic Design/DaVinci Resolve/LUT/DCTL/Ambrook");
  EXPECT_EQ(
      dctl_install_folder_text('\\'),
      "/Library\\Application Support\\Blackmagic Design\\DaVinci Resolve\\LUT\\DCTL\\Ambrook");
  // The real folder is the same text joined with this platform's separator.
  EXPECT_EQ(sys::path_to_utf8(dctl_install_folder()),
            dctl_install_folder_text(sys::path_separator()));
}

TEST(CheckDctlFileName, KeepsNamesBelowTheFolder) {
  // sub/../x.dctl resolves inside the folder, and names made of dots such as ... or ..x are
  // ordinary; the empty name is accepted too.
  const char* const kept[] = {
      "x.dctl",           "Film Look.dctl",
      "sub/x.dctl",       "sub\\x.dctl",
      "./x.dctl",         "sub/../x.dctl",
      "a/b/../../x.dctl", "..x.dctl",
      "x..dctl",          "...",
      "sub//x.dctl",      "",
  };
  for (const char* name : kept) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(check_dctl_file_name(name).has_value());
  }
}

TEST(CheckDctlFileName, RefusesNamesThatLeadOutside) {
  // x:y.dctl and c:x.dctl are refused on every platform as drive-relative names, while longer
  // prefixes such as ab: are refused only where Windows names are reserved.
  const char* const refused[] = {
      "../x.dctl",
      "..\\x.dctl",
      "/x.dctl",
      "\\x.dctl",
      "C:\\x.dctl",
      "c:x.dctl",
      "C:",
      "..",
      "sub/../..",
      "sub/../../x.dctl",
      "./../x.dctl",
      "a\\..\\..\\x",
      "//host/share/x.dctl",
      "\\\\host\\share\\x.dctl",
      "/etc/passwd",
      "x:y.dctl",
  };
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    auto checked = check_dctl_file_name(name);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), std::string("Refused to install ") + name +
                                   ": the file name leads outside the DCTL folder");
  }
}

// Names that Windows reads as a device, a stream or a root are refused there and ordinary
// elsewhere.
TEST(CheckDctlFileName, RefusesWhatWindowsReadsAsDevicesOrStreamsThere) {
  constexpr std::string_view kDevice = "names a device";
  constexpr std::string_view kColon = "holds a \":\" (a drive or a stream)";
  const struct {
    const char* name;
    std::string_view cause;
  } cases[] = {
      {"COM1.dctl", kDevice},    {"COM1", kDevice},
      {"com9.dctl", kDevice},    {"LPT1.dctl", kDevice},
      {"AUX", kDevice},          {"aux.dctl", kDevice},
      {"PRN.dctl", kDevice},     {"NUL", kDevice},
      {"nul.dctl", kDevice},     {"NUL .dctl", kDevice},
      {"sub/CON.dctl", kDevice}, {"COM\xC2\xB9.dctl", kDevice},
      {"1:evil.dctl", kColon},   {"1:\\sub\\..\\evil2.dctl", kColon},
      {"ab:c.dctl", kColon},     {"x.dctl:Zone.Identifier", kColon},
      {"1:x.dctl", kColon},      {"sub/C:x.dctl", kColon},
  };
  // Decides, for the whole table, whether each case is expected refused with its cause or
  // accepted.
  const bool refused = sys::reserves_windows_names();
  for (const auto& [name, cause] : cases) {
    SCOPED_TRACE(name);
    auto checked = check_dctl_file_name(name);
    if (!refused) {
      EXPECT_TRUE(checked.has_value()) << checked.error();
      continue;
    }
    EXPECT_EQ(checked, std::unexpected(std::string("Refused to install ") + name +
                                       ": the file name " + std::string(cause)));
  }
}

TEST(CheckDctlFileName, RefusesNamesWithControlCharacters) {
  const std::string refused[] = {
      std::string("evil\0.dctl", 10),
      std::string("..\0x", 4),
      std::string("\0", 1),
      "\x01x.dctl",
      "x.dctl\x1F",
      "sub\t/x.dctl",
      "x\r\n.dctl",
      "x\x7F.dctl",
      "x\xC2\x80.dctl",  // U+0080
      "x\xC2\x9F.dctl",  // U+009F
  };
  for (const std::string& name : refused) {
    SCOPED_TRACE(::testing::PrintToString(name));
    EXPECT_EQ(check_dctl_file_name(name),
              std::unexpected("Refused to install " + name +
                              ": the file name holds a control character"));
  }
  // The neighbours of the control ranges are ordinary characters.
  for (const char* name : {"x .dctl", "x~.dctl", "x\xC2\xA0.dctl", "\xC3\x80.dctl"}) {
    SCOPED_TRACE(::testing::PrintToString(name));
    EXPECT_TRUE(check_dctl_file_name(name).has_value());
  }
}

}  // namespace
}  // namespace ambrook
