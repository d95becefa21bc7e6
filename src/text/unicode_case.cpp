/*
 * Lowercases UTF-8 text using a generated table of mappings, with one context rule for Greek
 * capital sigma: at a word's end it becomes final sigma. Cased and case-ignorable ranges, searched
 * by binary search, decide the sigma's context; bytes that are not valid UTF-8 pass through
 * unchanged.
 */
#include "text/unicode_case.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "text/utf8.h"

namespace ambrook::text {
namespace {

struct LowerMapping {
  char32_t from;
  std::array<char32_t, 3> to;  // unused places are 0
};

struct CodePointRange {
  char32_t first;
  char32_t last;
};

#include "text/unicode_case_table.inc"

bool in_ranges(std::span<const CodePointRange> ranges, char32_t code_point) {
  // The only range that can hold the code point is the last one starting at or before it; this
  // needs ranges sorted by first.
  auto it = std::upper_bound(ranges.begin(), ranges.end(), code_point,
                             [](char32_t c, const CodePointRange& r) { return c < r.first; });
  return it != ranges.begin() && code_point <= std::prev(it)->last;
}

bool is_cased(char32_t c) { return in_ranges(kCasedRanges, c); }
bool is_case_ignorable(char32_t c) { return in_ranges(kCaseIgnorableRanges, c); }

constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kFinalSigma = 0x03C2;

// Whether, walking away from the sigma, zero or more case-ignorable characters
// are followed by a cased one. `step` gives the next character or none.
template <class Step>
bool case_ignorable_then_cased(Step step) {
  while (std::optional<char32_t> c = step()) {
    if (!is_case_ignorable(*c)) return is_cased(*c);
  }
  return false;
}

// The Final_Sigma condition for the capital sigma at bytes [at, at + 2).
bool ends_word(std::string_view text, std::size_t at) {
  std::size_t back = at;
  // A failed decode ends the walk as the text's start would.
  const bool cased_before = case_ignorable_then_cased([&]() -> std::optional<char32_t> {
    if (back == 0) return std::nullopt;
    std::optional<DecodedChar> c = decode_utf8_before(text, back);
    if (!c) return std::nullopt;
    back -= c->length;
    return c->code_point;
  });
  if (!cased_before) return false;
  // U+03A3 takes two bytes in UTF-8, so the look ahead starts right after it.
  std::size_t ahead = at + 2;
  // Final only when no cased character follows; e.g. "ΟΔΟΣ" ends with ς, "ΟΣΑ" keeps σ.
  return !case_ignorable_then_cased([&]() -> std::optional<char32_t> {
    if (ahead >= text.size()) return std::nullopt;
    std::optional<DecodedChar> c = decode_utf8_at(text, ahead);
    if (!c) return std::nullopt;
    ahead += c->length;
    return c->code_point;
  });
}

const LowerMapping* find_mapping(char32_t code_point) {
  const auto* it =
      std::lower_bound(std::begin(kLowerMappings), std::end(kLowerMappings), code_point,
                       [](const LowerMapping& m, char32_t c) { return m.from < c; });
  return it != std::end(kLowerMappings) && it->from == code_point ? it : nullptr;
}

}  // namespace

std::string to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::optional<DecodedChar> decoded = decode_utf8_at(text, at);
    if (!decoded) {
      // An undecodable byte is copied alone and the walk retries at the next byte.
      out.push_back(text[at++]);
      continue;
    }
    const char32_t c = decoded->code_point;
    if (c == kCapitalSigma && ends_word(text, at)) {
      append_utf8(out, kFinalSigma);
    } else if (const LowerMapping* mapping = find_mapping(c)) {
      // A mapping may expand to several code points; zero places are padding.
      for (char32_t lower : mapping->to) {
        if (lower != 0) append_utf8(out, lower);
      }
    } else {
      out.append(text.substr(at, decoded->length));
    }
    at += decoded->length;
  }
  return out;
}

}  // namespace ambrook::text
