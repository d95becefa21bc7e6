/*
 * Splits a relative name at either slash, folding "." and ".." as it goes, so a caller can check
 * it stays below its folder.
 */
#include "text/relative_name.h"

namespace ambrook::text {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

bool names_a_drive(std::string_view text) {
  return text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':';
}

std::expected<std::vector<std::string_view>, NameFault> resolve_relative_name(
    std::string_view name, const std::function<bool(std::string_view piece)>& refuse) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // `<=` also reads the empty piece after a trailing separator; start then passes the end.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    std::string_view piece = name.substr(start, end - start);
    start = end + 1;
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      // Example: "../a" faults here at once, while "a/../b" yields just "b".
      if (pieces.empty()) return std::unexpected(NameFault::kClimbsOut);
      pieces.pop_back();
    } else if (refuse && refuse(piece)) {
      return std::unexpected(NameFault::kRefusedPiece);
    } else {
      pieces.push_back(piece);
    }
  }
  // The views point into `name`, which must outlive them.
  return pieces;
}

}  // namespace ambrook::text
