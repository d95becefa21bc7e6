#include "install/entry_target.h"

#include <fmt/format.h>

#include "sys/platform.h"
#include "text/relative_name.h"

namespace ambrook {

bool is_directory_entry(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

std::expected<std::filesystem::path, std::string> entry_target_path(
    const std::filesystem::path& folder, std::string_view name) {
  auto pieces = text::resolve_relative_name(name, [](std::string_view piece) {
    // The second test catches what only this platform reads as a root, such as "1:" on Windows.
    return text::names_a_drive(piece) || sys::path_from_utf8(piece).has_root_path();
  });
  if (!pieces) {
    return std::unexpected(pieces.error() == text::NameFault::kClimbsOut
                               ? fmt::format("{} climbs above the install folder", name)
                               : fmt::format("{} names a drive", name));
  }
  std::filesystem::path target = folder;
  for (std::string_view piece : *pieces) target /= sys::path_from_utf8(piece);
  return target;
}

}  // namespace ambrook
