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

}  // namespace
}  // namespace ambrook
