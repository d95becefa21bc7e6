/*
 * Checks how windows_name_fault sorts one path piece and how encode_code_page_437 turns UTF-8 text
 * back into code page bytes. Device names count in any letter case, with an extension, and with
 * trailing dots or spaces. A colon anywhere gives kColon. Look-alike names, dot names and the
 * empty piece give kNone. Text the code page cannot hold, or text that is no UTF-8, gives nullopt.
 */
#include "text/windows_names.h"

#include <gtest/gtest.h>

#include "text/code_page_437.h"

namespace ambrook::text {
namespace {

TEST(WindowsNameFault, FindsDevicesInEveryFormWindowsReads) {
  const char* const devices[] = {
      "CON",         "con",         "PRN",
      "AUX",         "aux.dctl",    "NUL",
      "nul.dctl",    "NUL .dctl",   "NUL.",
      "NUL  ",       "Aux.tar.gz",  "COM0",
      "COM1",        "COM1.dctl",   "com9.dctl",
      "COM1 .txt",   "LPT0",        "LPT1.dctl",
      "lpt9",        "COM\xC2\xB9", "LPT\xC2\xB2.txt",
      "com\xC2\xB3", "PRN.dctl",    "CoN..x",
  };
  for (const char* piece : devices) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(windows_name_fault(piece), WindowsNameFault::kDevice);
  }
}

// "COM1:" expects kColon rather than kDevice, so a colon outranks a device name.
TEST(WindowsNameFault, FindsEveryColon) {
  for (const char* piece : {"C:", "1:", "1:evil.dctl", "ab:c.dctl", "x.dctl:Zone.Identifier", ":",
                            "COM1:", "\xC3\xA9:x"}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(windows_name_fault(piece), WindowsNameFault::kColon);
  }
}

// These names only resemble devices: a longer or shorter stem, a prefix, a leading space, or the
// device name after a dot.
TEST(WindowsNameFault, KeepsOrdinaryNames) {
  for (const char* piece : {"x.dctl", "CONSOLE", "CON1", "COM", "COM10", "LPT", "LPTX", "COMA",
                            "NULL.dctl", "AUXILIARY", "xCON", " CON", "x.CON", "COM\xC2\xB4",
                            "COM\xC2\xB9\xC2\xB9", "COM\xE2\x81\xB4", ".", "..", ""}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(windows_name_fault(piece), WindowsNameFault::kNone);
  }
}

TEST(EncodeCodePage437, GivesBackTheBytesOfTheirDecoding) {
  const std::pair<const char*, std::string> cases[] = {
      {"plain/ascii \x01\x7F", "plain/ascii \x01\x7F"},
      {"\xC3\x87\xC3\xBC", "\x80\x81"},              // Ç ü
      {"\xE2\x94\x9C\xE2\x8C\x90", "\xC3\xA9"},      // ├⌐: the bytes of é
      {"\xCE\xB1\xC3\x9F\xCE\x93", "\xE0\xE1\xE2"},  // αßΓ
      {"\xE2\x96\xA0\xC2\xA0", "\xFE\xFF"},          // ■ and the no-break space
  };
  // Each case pairs text with the bytes it came from, so encoding must invert the decoding
  // exactly.
  for (const auto& [decoded, bytes] : cases) {
    SCOPED_TRACE(decoded);
    EXPECT_EQ(encode_code_page_437(decoded), bytes);
  }
  // Characters that the code page lacks, and text that is no UTF-8.
  for (const char* text : {"\xE4\xB8\xAD", "\xC3\xA9\xE2\x82\xAC", "\xFF"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(encode_code_page_437(text), std::nullopt);
  }
}

}  // namespace
}  // namespace ambrook::text
