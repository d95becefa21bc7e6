#define PCRE2_CODE_UNIT_WIDTH 8
#include "dctl/link_scan.h"

#include <fmt/format.h>
#include <pcre2.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "text/percent_coding.h"
#include "text/utf8.h"

namespace ambrook {
namespace {

// Group 1 is the link up to its last DCTL ending; "dctle" is tried before "dctl".
constexpr std::string_view kLinkPattern = R"(<a\s+href="([^"]+\.(?:dctle|dctl)))";

struct CodeFree {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using Pattern = std::unique_ptr<pcre2_code, CodeFree>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;

std::string pcre2_message(int code) {
  PCRE2_UCHAR buffer[256];
  int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) return fmt::format("PCRE2 error {}", code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

// Case-insensitive, Unicode white space and case folding. The subject is
// checked once by the scan, not by every match call.
std::expected<Pattern, std::string> compile_link_pattern() {
  int error = 0;
  PCRE2_SIZE offset = 0;
  Pattern pattern(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kLinkPattern.data()),
                                kLinkPattern.size(), PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS, &error,
                                &offset, nullptr));
  if (!pattern)
    return std::unexpected(
        fmt::format("Failed to compile the link pattern: {}", pcre2_message(error)));
  return pattern;
}

bool keeps_link(std::string_view link) {
  return !link.starts_with("http") && !link.starts_with("../");
}

// The end of the run of valid UTF-8 that begins at `at`.
std::size_t valid_utf8_end(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    std::optional<text::DecodedChar> decoded = text::decode_utf8_at(text, at);
    if (!decoded) break;
    at += decoded->length;
  }
  return at;
}

// Adds the names linked from a text that is valid UTF-8.
std::expected<void, std::string> scan_valid_text(const Pattern& pattern, pcre2_match_data* match,
                                                 std::string_view text,
                                                 std::unordered_set<std::string>& names) {
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  PCRE2_SIZE start = 0;
  while (start < text.size()) {
    int found =
        pcre2_match(pattern.get(), subject, text.size(), start, PCRE2_NO_UTF_CHECK, match, nullptr);
    if (found == PCRE2_ERROR_NOMATCH) break;
    if (found < 0)
      return std::unexpected(fmt::format("Failed to scan the listing: {}", pcre2_message(found)));
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match);
    std::string_view link = text.substr(ovector[2], ovector[3] - ovector[2]);
    if (keeps_link(link)) {
      std::optional<std::string> decoded = text::percent_decode_utf8(link);
      names.insert(decoded ? std::move(*decoded) : std::string(link));
    }
    start = ovector[1];  // every match is at least 11 bytes long, so the scan moves on
  }
  return {};
}

}  // namespace

std::expected<std::vector<std::string>, std::string> scan_dctl_links(std::string_view page) {
  auto pattern = compile_link_pattern();
  if (!pattern) return std::unexpected(pattern.error());
  MatchData match(pcre2_match_data_create_from_pattern(pattern->get(), nullptr));
  if (!match) return std::unexpected("Failed to scan the listing: out of memory");

  // Bytes that are not UTF-8 match nothing and no match runs across them: the
  // page is scanned as the runs of valid UTF-8 between them, each checked once.
  std::unordered_set<std::string> names;
  std::size_t begin = 0;
  while (begin < page.size()) {
    std::size_t end = valid_utf8_end(page, begin);
    auto scanned = scan_valid_text(*pattern, match.get(), page.substr(begin, end - begin), names);
    if (!scanned) return std::unexpected(scanned.error());
    begin = end;
    while (begin < page.size() && !text::decode_utf8_at(page, begin)) ++begin;
  }

  std::vector<std::string> sorted(names.begin(), names.end());
  std::ranges::sort(sorted);  // std::string orders by unsigned bytes
  return sorted;
}

}  // namespace ambrook
