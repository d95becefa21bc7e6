#include "text/unicode_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.h"

namespace ambrook::text {
namespace {

TEST(ToLower, FullMappingOfEveryCharacter) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"Win", "win"},
      {"MAC 1.2_X", "mac 1.2_x"},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                // ÉTÉ
      {"\xD0\x9C\xD0\xB0\xD0\xBA", "\xD0\xBC\xD0\xB0\xD0\xBA"},  // Мак
      {"\xC4\xB0", "i\xCC\x87"},                                 // İ: i and U+0307
      {"\xE2\x84\xAA", "k"},                                     // KELVIN SIGN
      {"\xC3\x9F", "\xC3\x9F"},                                  // ß has no lower-case form
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                  // DESERET CAPITAL LONG I
      {"\xE1\xBE\x88", "\xE1\xBE\x80"},                          // U+1F88 (title case)
      // Final sigma: only at the end of a word.
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ
      {"\xCE\xA3", "\xCF\x83"},                                                  // Σ alone
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                                  // ΣΑ
      {"\xCE\x91\xCE\xA3 \xCE\x91", "\xCE\xB1\xCF\x82 \xCE\xB1"},                // ΑΣ Α
      {"\xCE\x91\xCE\xA3'\xCE\x91", "\xCE\xB1\xCF\x83'\xCE\xB1"},  // ' is case-ignorable
      {"\xCE\x91'\xCE\xA3", "\xCE\xB1'\xCF\x82"},
      {"\xCE\x91\xCE\xA3.zip", "\xCE\xB1\xCF\x83.zip"},  // "." is case-ignorable too
      // Bytes that are no UTF-8 pass through.
      {"A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},
  };
  for (const auto& [text, lower] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(to_lower(text), lower);
  }
}

TEST(Utf8, RejectsMalformedSequences) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {"plain", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong "/"
      {"\xED\xA0\x80", false},      // surrogate U+D800
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\x80", false},              // lone continuation byte
      {"\xC3", false},              // cut short
      {"\xE2\x82", false},
      {"\xFE\xFF", false},
  };
  for (const auto& [text, valid] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(is_valid_utf8(text), valid);
  }
}

}  // namespace
}  // namespace ambrook::text
