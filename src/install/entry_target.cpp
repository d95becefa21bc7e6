/*
 * Turns a zip entry's name into a path below the install folder. The name is split into pieces and
 * each piece goes through a callback that may reject it. The callback records any Windows fault in
 * `fault`, so that the message can tell a device or a stream from a drive or a climb.
 */
#include "install/entry_target.h"

#include <fmt/format.h>

#include "sys/platform.h"
#include "text/relative_name.h"
#include "text/windows_names.h"

namespace ambrook {

bool is_directory_entry(std::string_view name) {
  return !name.empty() && (name.back() == '/' || name.back() == '\\');
}

std::expected<std::filesystem::path, std::string> entry_target_path(
    const std::filesystem::path& folder, std::string_view name) {
  auto fault = text::WindowsNameFault::kNone;
  // A true return rejects the piece. A drive or root piece is rejected without touching `fault`.
  auto pieces = text::resolve_relative_name(name, [&fault](std::string_view piece) {
    // The second test catches what only this platform reads as a root, such as "1:" on Windows.
    if (text::names_a_drive(piece) || sys::path_from_utf8(piece).has_root_path()) return true;
    if (sys::reserves_windows_names()) fault = text::windows_name_fault(piece);
    return fault != text::WindowsNameFault::kNone;
  });
  if (!pieces) {
    if (pieces.error() == text::NameFault::kClimbsOut)
      return std::unexpected(fmt::format("{} climbs above the install folder", name));
    if (fault == text::WindowsNameFault::kDevice)
      return std::unexpected(fmt::format("{} names a device", name));
    if (fault == text::WindowsNameFault::kColon)
      return std::unexpected(fmt::format("{} holds a \":\" (a stream)", name));
    // Any other rejection, a drive letter or a piece this platform reads as a root, lands here.
    return std::unexpected(fmt::format("{} names a drive", name));
  }
  std::filesystem::path target = folder;
  for (std::string_view piece : *pieces) target /= sys::path_from_utf8(piece);
  return target;
}

}  // namespace ambrook
