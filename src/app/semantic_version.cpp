/*
 * Parses semantic version text from the right. It first cuts off the build metadata after the
 * first "+", then the pre-release part after the first "-" of what is left, and finally requires
 * exactly three dot-separated numeric parts. Identifiers are checked for allowed characters and
 * empty pieces. Leading zeros are checked in pre-release identifiers only.
 */
#include "app/semantic_version.h"

#include <algorithm>
#include <charconv>
#include <ranges>

namespace ambrook {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric part: digits only, no leading zero unless it is "0".
std::optional<std::uint64_t> numeric_part(std::string_view text) {
  // "" and "1a" fail here; "01" fails on the next line, while "0" passes.
  if (text.empty() || !std::ranges::all_of(text, is_digit)) return std::nullopt;
  if (text.size() > 1 && text.front() == '0') return std::nullopt;
  std::uint64_t value = 0;
  // from_chars also fails on values above 2^64 − 1, such as a twenty-digit part, so nothing wraps.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Dot-separated identifiers; numeric pre-release identifiers have no leading zero.
bool valid_identifiers(std::string_view text, bool pre_release) {
  if (text.empty()) return false;
  // Splitting "a..b" or "a." yields an empty piece, which the check below rejects.
  for (auto piece : std::views::split(text, '.')) {
    std::string_view identifier(piece.begin(), piece.end());
    if (identifier.empty() || !std::ranges::all_of(identifier, is_identifier_char)) return false;
    bool numeric = std::ranges::all_of(identifier, is_digit);
    // Only pre-release identifiers reject leading zeros: "+001" passes but "-01" fails, and "-0a"
    // passes because it is not all digits.
    if (pre_release && numeric && identifier.size() > 1 && identifier.front() == '0') return false;
  }
  return true;
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = text.substr(plus + 1);
    if (!valid_identifiers(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  // The "+" part is already cut off, so a dash inside build metadata, as in "1.0.0+x-y", is not
  // read as a pre-release.
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = text.substr(dash + 1);
    if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  std::optional<std::uint64_t> parts[3];
  std::size_t count = 0;
  for (auto piece : std::views::split(text, '.')) {
    if (count == 3) return std::nullopt;
    parts[count++] = numeric_part(std::string_view(piece.begin(), piece.end()));
  }
  // "1.2" stops with count 2, and "1.x.3" leaves parts[1] empty; both fail.
  if (count != 3 || !parts[0] || !parts[1] || !parts[2]) return std::nullopt;
  version.major = *parts[0];
  version.minor = *parts[1];
  version.patch = *parts[2];
  return version;
}

}  // namespace ambrook
