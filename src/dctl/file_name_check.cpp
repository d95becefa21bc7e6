/*
 * Checks a DCTL file name in a fixed order: control characters first, then anything that would
 * escape the folder, then Windows device names and colons, but only where the platform reserves
 * names. The first test that fails gives the refusal text.
 */
#include "dctl/file_name_check.h"

#include <fmt/format.h>

#include "sys/platform.h"
#include "text/relative_name.h"
#include "text/windows_names.h"

namespace ambrook {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// A C0 control (NUL included), DEL, or a C1 control in its UTF-8 form (C2 80 to C2 9F).
bool holds_control_character(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto byte = static_cast<unsigned char>(name[i]);
    // At the last byte next is 0, so a trailing C2 on its own is not counted as a C1 control.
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
  // A leading separator makes the name absolute, and a failed resolve means the ".." pieces climb
  // above the folder. For example, "a/../../x" goes one level too far.
  if ((!filename.empty() && is_separator(filename.front())) || text::names_a_drive(filename) ||
      !text::resolve_relative_name(filename)) {
    return std::unexpected(fmt::format(
        "Refused to install {}: the file name leads outside the DCTL folder", filename));
  }
  if (!sys::reserves_windows_names()) return {};
  auto fault = text::WindowsNameFault::kNone;
  (void)text::resolve_relative_name(filename, [&fault](std::string_view piece) {
    fault = text::windows_name_fault(piece);
    return fault != text::WindowsNameFault::kNone;
  });
  if (fault == text::WindowsNameFault::kDevice) {
    return std::unexpected(
        fmt::format("Refused to install {}: the file name names a device", filename));
  }
  if (fault == text::WindowsNameFault::kColon) {
    return std::unexpected(fmt::format(
        "Refused to install {}: the file name holds a \":\" (a drive or a stream)", filename));
  }
  return {};
}

}  // namespace ambrook
