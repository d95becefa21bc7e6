/*
 * Tests the three steps of reading a response body as text. encoding_for_label maps a label to an
 * encoding, ignoring surrounding whitespace and letter case, or gives none.
 * charset_of_content_type takes the charset parameter out of a Content-Type value, or gives none
 * when the value is not a well-formed type/subtype. decode_body_text decodes the body: a byte
 * order mark decides first, then a charset label that names a known encoding, and otherwise UTF-8.
 * Malformed input becomes U+FFFD.
 */
#include "net/text_decoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/text_encoding.h"

namespace ambrook {
namespace {

// Gives the body as unsigned bytes. The view's length is kept, so the bodies built as
// std::string(pointer, count) keep their zero bytes.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

TEST(EncodingForLabel, UsesTheStandardsLabels) {
  struct Case {
    std::string label;
    std::optional<TextEncoding> encoding;
  };
  // Several labels name another encoding: ISO-8859-1 and us-ascii give windows-1252, iso-8859-9
  // gives windows-1254, and a bare utf-16 gives the little-endian form. A space inside the label,
  // an empty label, or utf-32 gives none.
  const Case cases[] = {
      {"utf-8", TextEncoding::kUtf8},
      {" \tUnicode-1-1-UTF-8\n", TextEncoding::kUtf8},
      {"ISO-8859-1", TextEncoding::kWindows1252},
      {"us-ascii", TextEncoding::kWindows1252},
      {"latin2", TextEncoding::kIso8859_2},
      {"iso-8859-9", TextEncoding::kWindows1254},
      {"logical", TextEncoding::kIso8859_8I},
      {"gb2312", TextEncoding::kGbk},
      {"windows-949", TextEncoding::kEucKr},
      {"utf-16", TextEncoding::kUtf16Le},
      {"unicodefffe", TextEncoding::kUtf16Be},
      {"iso-2022-kr", TextEncoding::kReplacement},
      {"x-user-defined", TextEncoding::kXUserDefined},
      {"utf-32", std::nullopt},
      {"utf 8", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(encoding_for_label(c.label), c.encoding);
  }
}

TEST(CharsetOfContentType, ReadsTheParameterOfAWellFormedType) {
  struct Case {
    std::string content_type;
    std::optional<std::string> charset;
  };
  // The first charset parameter with a value wins: an empty value is skipped and a later repeat is
  // ignored. A quoted value loses its quotes and backslash escapes. A value holding a non-ASCII or
  // control byte gives none.
  const Case cases[] = {
      {"text/plain; charset=ISO-8859-1", "ISO-8859-1"},
      {"text/html;Charset=\"utf-8\"", "utf-8"},
      {"text/html; foo=bar; charset=koi8-r ; x=y", "koi8-r"},
      {"text/html; charset=; charset=latin1", "latin1"},
      {"text/html; charset=\"a\\\"b\"; charset=latin1", "a\"b"},
      {"text/html; charset=latin1; charset=utf-8", "latin1"},
      {"\ttext/html\t;\tcharset=latin1", "latin1"},
      {"text/html", std::nullopt},
      {"text/html; charset", std::nullopt},
      {"/html; charset=latin1", std::nullopt},
      {"text/; charset=latin1", std::nullopt},
      {"text plain; charset=latin1", std::nullopt},
      {"text/html; charset=lat\xc3\xadn1", std::nullopt},
      {"text/html; charset=latin1\x01", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content_type);
    EXPECT_EQ(charset_of_content_type(c.content_type), c.charset);
  }
}

TEST(DecodeBodyText, FollowsTheLabelTheMarkAndReplacesMalformedBytes) {
  struct Case {
    std::optional<std::string> content_type;
    std::string body, text;
  };
  // The expected texts are UTF-8 bytes: C3 A9 is é and EF BF BD is U+FFFD. The byte E9 is é in
  // Latin-1 but an incomplete sequence in UTF-8, which is how the fallback cases show that UTF-8
  // was used. In x-user-defined, 0x80 becomes U+F780 (EF 9E 80) and 0xFF becomes U+F7FF (EF 9F
  // BF).
  const Case cases[] = {
      {"text/plain; charset=ISO-8859-1", "\xe9", "\xc3\xa9"},
      {"text/plain", "\xe9", "\xef\xbf\xbd"},
      {"text/plain; charset=no-such-thing", "\xe9", "\xef\xbf\xbd"},
      {std::nullopt, "\xe9", "\xef\xbf\xbd"},
      {"textplain; charset=ISO-8859-1", "\xe9", "\xef\xbf\xbd"},
      {std::nullopt, "", ""},
      // windows-1252 for Latin-1 labels; its unassigned bytes are C1 controls.
      {"text/plain; charset=latin1", "\x80\x81", "\xe2\x82\xac\xc2\x81"},
      {"text/plain; charset=koi8-r", "\xc1", "\xd0\xb0"},
      {"text/plain; charset=windows-1253", "\xaa", "\xef\xbf\xbd"},
      {"text/plain; charset=shift_jis", "\x82\xa0", "\xe3\x81\x82"},
      {"text/plain; charset=shift_jis", "a\x82", "a\xef\xbf\xbd"},
      {"text/plain; charset=euc-kr", "\xb0\xa1", "\xea\xb0\x80"},
      // Byte order marks select their encoding over the label and are removed.
      {std::nullopt, "\xef\xbb\xbfok", "ok"},
      {"text/plain; charset=ISO-8859-1", "\xef\xbb\xbf\xc3\xa9", "\xc3\xa9"},
      {std::nullopt, std::string("\xff\xfeh\0i\0", 6), "hi"},
      {"text/plain; charset=latin1", std::string("\xfe\xff\0h\0\xe9", 6), "h\xc3\xa9"},
      {"text/plain; charset=utf-16", std::string("h\0i\0", 4), "hi"},
      {"text/plain; charset=utf-16be", std::string("\xd8\x3d\xde\x00", 4), "\xf0\x9f\x98\x80"},
      // UTF-16: a lone surrogate and a last odd byte are errors.
      {"text/plain; charset=utf-16le",
       std::string("\x00\xd8"
                   "a\0",
                   4),
       "\xef\xbf\xbd"
       "a"},
      {"text/plain; charset=utf-16le", std::string("a\0b", 3), "a\xef\xbf\xbd"},
      // UTF-8: each maximal subpart of a malformed sequence is one U+FFFD.
      {std::nullopt,
       "a\xf0\x9f\x98"
       "b",
       "a\xef\xbf\xbd"
       "b"},
      {std::nullopt, "\xe0\x80", "\xef\xbf\xbd\xef\xbf\xbd"},
      {std::nullopt, "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {std::nullopt, "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
      {std::nullopt, "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {std::nullopt, "\xf0\x9f\x98\x80\xc3", "\xf0\x9f\x98\x80\xef\xbf\xbd"},
      // The replacement encoding reads a non-empty body as one error.
      {"text/plain; charset=iso-2022-kr", "abc", "\xef\xbf\xbd"},
      {"text/plain; charset=iso-2022-kr", "", ""},
      {"text/plain; charset=x-user-defined", "a\x80\xff", "a\xef\x9e\x80\xef\x9f\xbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content_type.value_or("<none>") + " | " + ::testing::PrintToString(c.body));
    // The optional view points into the case's own string, which lives as long as cases, so it
    // stays valid through the call.
    std::optional<std::string_view> content_type;
    if (c.content_type) content_type = *c.content_type;
    EXPECT_EQ(decode_body_text(bytes_of(c.body), content_type), c.text);
  }
}

// A stateful encoding whose text ends outside its initial state.
TEST(DecodeBodyText, ReadsAStatefulEncodingThatEndsOutsideItsInitialState) {
  // The escape switches to the two-byte state and the body ends there without an escape back. The
  // expected text is "a" then U+3042 with no U+FFFD, so ending in that state is not an error.
  EXPECT_EQ(decode_body_text(bytes_of("a\x1b$B$\""), "text/plain; charset=iso-2022-jp"),
            "a\xe3\x81\x82");
}

}  // namespace
}  // namespace ambrook
