#include "dctl/file_name_check.h"

#include <fmt/format.h>

namespace ambrook {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool names_a_drive(std::string_view name) {
  return name.size() >= 2 && is_ascii_letter(name[0]) && name[1] == ':';
}

// Whether the ".." pieces ever climb above the starting folder.
bool climbs_out(std::string_view name) {
  long depth = 0;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    std::string_view piece = name.substr(start, end - start);
    if (piece == "..") {
      if (--depth < 0) return true;
    } else if (!piece.empty() && piece != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return false;
}

}  // namespace

std::expected<void, std::string> check_dctl_file_name(std::string_view filename) {
  if ((!filename.empty() && is_separator(filename.front())) || names_a_drive(filename) ||
      climbs_out(filename)) {
    return std::unexpected(fmt::format(
        "Refused to install {}: the file name leads outside the DCTL folder", filename));
  }
  return {};
}

}  // namespace ambrook
