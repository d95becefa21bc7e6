#include "install/entry_target.h"

#include <fmt/format.h>

#include <algorithm>
#include <ranges>
#include <vector>

#include "sys/platform.h"

namespace ambrook {
namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool names_a_drive(std::string_view piece) {
  return piece.size() >= 2 && is_ascii_letter(piece[0]) && piece[1] == ':';
}

}  // namespace

bool is_directory_entry(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

std::expected<std::filesystem::path, std::string> entry_target_path(
    const std::filesystem::path& folder, std::string_view name) {
  std::string slashed(name);
  std::ranges::replace(slashed, '\\', '/');
  std::vector<std::string_view> pieces;
  for (auto part : std::views::split(slashed, '/')) {
    const std::string_view piece(part.begin(), part.end());
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (pieces.empty()) {
        return std::unexpected(fmt::format("{} climbs above the install folder", name));
      }
      pieces.pop_back();
    } else if (names_a_drive(piece) || sys::path_from_utf8(piece).has_root_path()) {
      // The second test catches what only this platform reads as a root, such as "1:" on Windows.
      return std::unexpected(fmt::format("{} names a drive", name));
    } else {
      pieces.push_back(piece);
    }
  }
  std::filesystem::path target = folder;
  for (std::string_view piece : pieces) target /= sys::path_from_utf8(piece);
  return target;
}

}  // namespace ambrook
