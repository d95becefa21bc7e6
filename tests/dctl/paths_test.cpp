#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(sys::path_to_utf8(dctl_install_folder()),
            dctl_install_folder_text(sys::path_separator()));
}

TEST(CheckDctlFileName, KeepsNamesBelowTheFolder) {
  const char* const kept[] = {
      "x.dctl",           "Film Look.dctl",
      "sub/x.dctl",       "sub\\x.dctl",
      "./x.dctl",         "sub/../x.dctl",
      "a/b/../../x.dctl", "..x.dctl",
      "x..dctl",          "...",
      "sub//x.dctl",      "1:x.dctl",
      "sub/C:x.dctl",     "",
  };
  for (const char* name : kept) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(check_dctl_file_name(name).has_value());
  }
}

TEST(CheckDctlFileName, RefusesNamesThatLeadOutside) {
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
