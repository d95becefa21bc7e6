#include "text/percent_coding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ambrook::text {
namespace {

TEST(PercentDecodeUtf8, DecodesHexPairsAndCopiesTheRest) {
  struct Case {
    const char* text;
    const char* decoded;
  };
  const Case cases[] = {
      {"Film%20Look.dctl", "Film Look.dctl"},
      {"plain.dctl", "plain.dctl"},
      {"", ""},
      {"a+b", "a+b"},
      {"%2e%2E/x", "../x"},
      {"%C3%A9.dctl", "\xC3\xA9.dctl"},
      {"%4g", "%4g"},  // one digit, then no digit: both copied
      {"%g4", "%g4"},  // no digit after "%"
      {"%%41", "%A"},  // decoding goes on at the second "%"
      {"%4%41", "%4A"},
      {"x%4", "x%4"},  // fewer than two characters left
      {"x%", "x%"},
      {"%41%42", "AB"},
      {"100%25", "100%"},  // decoded "%" is not decoded again
      {"%2541", "%41"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(percent_decode_utf8(c.text), std::optional<std::string>(c.decoded));
  }
}

TEST(PercentDecodeUtf8, FailsWhenTheBytesAreNotUtf8) {
  const char* const cases[] = {
      "%FF.dctl", "%C3", "%C3%28", "%E2%82", "%C0%AF", "%ED%A0%80", "%F4%90%80%80", "%80",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(percent_decode_utf8(text), std::nullopt);
  }
  // Undecoded bytes count too: the check is over the whole result.
  EXPECT_EQ(percent_decode_utf8("\xFF"), std::nullopt);
  EXPECT_EQ(percent_decode_utf8("%F0%9F%98%80"), std::optional<std::string>("\xF0\x9F\x98\x80"));
}

TEST(AppendPercentByte, WritesTwoUpperCaseDigits) {
  struct Case {
    unsigned char byte;
    const char* text;
  };
  const Case cases[] = {{0x00, "x%00"}, {0x2F, "x%2F"}, {0xAB, "x%AB"}, {0xFF, "x%FF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "x";
    append_percent_byte(out, c.byte);
    EXPECT_EQ(out, c.text);
  }
}

}  // namespace
}  // namespace ambrook::text
