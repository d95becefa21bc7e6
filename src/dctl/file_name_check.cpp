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

// A C0 control (NUL included), DEL, or a C1 control in its UTF-8 form (C2 80 to C2 9F).
bool holds_control_character(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto byte = static_cast<unsigned char>(name[i]);
    auto next = i + 1 < name.size() ? static_cast<unsigned char>(name[i + 1]) : 0;
    if (byte < 0x20 || byte == 0x7F || (byte == 0xC2 && next >= 0x80 && next <= 0x9F)) return true;
  }
  return false;
}

}  // namespace

std::expected<void, std::string> check_dctl_file_name(std::string_view filename) {
  if (holds_control_character(filename)) {
    return std::unexpected(
        fmt::format("Refused to install {}: the file name holds a control character", filename));
  }
  if ((!filename.empty() && is_separator(filename.front())) || names_a_drive(filename) ||
      climbs_out(filename)) {
    return std::unexpected(fmt::format(
        "Refused to install {}: the file name leads outside the DCTL folder", filename));
  }
  return {};
}

}  // namespace ambrook
