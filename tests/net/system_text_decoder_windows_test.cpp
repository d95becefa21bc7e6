#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/system_text_decoder.h"
#include "net/text_encoding.h"

namespace ambrook {
namespace {

std::string decode(std::string_view label, std::string_view bytes) {
  std::optional<TextEncoding> encoding = encoding_for_label(label);
  if (!encoding) ADD_FAILURE() << "no encoding for " << label;
  std::vector<std::uint8_t> input(bytes.begin(), bytes.end());
  return decode_with_system_converter(encoding.value_or(TextEncoding::kUtf8), input);
}

struct Case {
  std::string label, bytes, text;
};

void expect_decodes(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + " | " + ::testing::PrintToString(c.bytes));
    EXPECT_EQ(decode(c.label, c.bytes), c.text);
  }
}

// One character that tells each code page from its neighbours.
TEST(WindowsTextDecoder, TakesTheCodePageOfEachEncoding) {
  const Case cases[] = {
      {"ibm866", "\x80", "\xd0\x90"},
      {"iso-8859-2", "\xa1", "\xc4\x84"},
      {"iso-8859-3", "\xa1", "\xc4\xa6"},
      {"iso-8859-4", "\xa2", "\xc4\xb8"},
      {"iso-8859-5", "\xb0", "\xd0\x90"},
      {"iso-8859-6", "\xc7", "\xd8\xa7"},
      {"iso-8859-7", "\xc1", "\xce\x91"},
      {"iso-8859-8", "\xe0", "\xd7\x90"},
      {"iso-8859-8-i", "\xe0", "\xd7\x90"},
      {"iso-8859-13", "\xa1", "\xe2\x80\x9d"},
      {"iso-8859-15", "\xa4", "\xe2\x82\xac"},
      {"koi8-r", "\xc1", "\xd0\xb0"},
      {"koi8-u", "\xa4", "\xd1\x94"},
      {"macintosh", "\x80", "\xc3\x84"},
      {"windows-874", "\xa1", "\xe0\xb8\x81"},
      {"windows-1250", "\x8a", "\xc5\xa0"},
      {"windows-1251", "\xc0", "\xd0\x90"},
      {"windows-1252", "\x80", "\xe2\x82\xac"},
      {"windows-1253", "\xc1", "\xce\x91"},
      {"windows-1254", "\xd0", "\xc4\x9e"},
      {"windows-1255", "\xe0", "\xd7\x90"},
      {"windows-1256", "\xc7", "\xd8\xa7"},
      {"windows-1257", "\xc0", "\xc4\x84"},
      {"windows-1258", "\xdd", "\xc6\xaf"},
      {"x-mac-cyrillic", "\xa2", "\xd2\x90"},
      {"gbk", "\xc4\xe3", "\xe4\xbd\xa0"},
      {"gb18030", "\xc4\xe3", "\xe4\xbd\xa0"},
      {"big5", "\xa4\x40", "\xe4\xb8\x80"},
      {"euc-jp", "\xa4\xa2", "\xe3\x81\x82"},
      {"shift_jis", "\x82\xa0", "\xe3\x81\x82"},
      {"euc-kr", "\xb0\xa1", "\xea\xb0\x80"},
      {"utf-16le", std::string("\x42\x30", 2), "\xe3\x81\x82"},
      {"utf-16be", std::string("\x30\x42", 2), "\xe3\x81\x82"},
  };
  expect_decodes(cases);
}

TEST(WindowsTextDecoder, ReplacesEachMalformedSequence) {
  const Case cases[] = {
      // Bytes a single-byte code page leaves unmapped.
      {"windows-1253", "a\xaa" "b", "a\xef\xbf\xbd" "b"},
      {"windows-874", "\xdb", "\xef\xbf\xbd"},
      // A lead byte with a byte that cannot follow it: the second byte is read again.
      {"shift_jis", "\x82 \x82\xa0", "\xef\xbf\xbd \xe3\x81\x82"},
      {"euc-kr", "\xb0 ", "\xef\xbf\xbd "},
      // A character cut short at the end.
      {"shift_jis", "a\x82", "a\xef\xbf\xbd"},
      {"big5", "\xa4\x40\xa4", "\xe4\xb8\x80\xef\xbf\xbd"},
      {"gbk", "\xc4", "\xef\xbf\xbd"},
      // UTF-16: a lone surrogate, and a last odd byte, together with a high surrogate before it.
      {"utf-16be", std::string("\xdc\x00\x00" "a", 4), "\xef\xbf\xbd" "a"},
      {"utf-16le", std::string("\x3d\xd8" "a", 3), "\xef\xbf\xbd"},
      {"utf-16le", std::string("\x3d\xd8\x3d\xd8\x00\xde", 6), "\xef\xbf\xbd\xf0\x9f\x98\x80"},
      {"shift_jis", "", ""},
  };
  expect_decodes(cases);
}

// Windows has no code page for these: they read as UTF-8, as a label that names no encoding.
TEST(WindowsTextDecoder, ReadsEncodingsWithoutACodePageAsUtf8) {
  const Case cases[] = {
      {"iso-8859-10", "\xc3\xa9", "\xc3\xa9"},
      {"iso-8859-14", "\xe9", "\xef\xbf\xbd"},
      {"iso-8859-16", "a\xc3", "a\xef\xbf\xbd"},
  };
  expect_decodes(cases);
}

// Code pages that a system may lack (Wine has neither): GB18030 then reads as GBK, and
// ISO-2022-JP as UTF-8.
TEST(WindowsTextDecoder, FallsBackWhenTheSystemLacksTheCodePage) {
  struct PageCase {
    UINT code_page;
    std::string label, bytes, with_page, without_page;
  };
  const PageCase cases[] = {
      {54936, "gb18030", "\x81\x30\x81\x30\xc4\xe3", "\xc2\x80\xe4\xbd\xa0",
       "\xef\xbf\xbd" "0\xef\xbf\xbd" "0\xe4\xbd\xa0"},
      {50220, "iso-2022-jp", "\x1b$B$\"\x1b(B", "\xe3\x81\x82", "\x1b$B$\"\x1b(B"},
  };
  for (const PageCase& c : cases) {
    bool has_page = IsValidCodePage(c.code_page);
    SCOPED_TRACE(c.label + (has_page ? " with" : " without") + " code page " +
                 std::to_string(c.code_page));
    EXPECT_EQ(decode(c.label, c.bytes), has_page ? c.with_page : c.without_page);
  }
}

}  // namespace
}  // namespace ambrook
