#include "text/windows_names.h"

namespace ambrook::text {
namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equals_ignoring_ascii_case(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (ascii_upper(text[i]) != upper[i]) return false;
  }
  return true;
}

// The digits that follow COM and LPT in a device name: 0-9, and ¹ ² ³ in UTF-8.
bool is_device_digit(std::string_view text) {
  if (text.size() == 1) return text[0] >= '0' && text[0] <= '9';
  return text == "\xC2\xB9" || text == "\xC2\xB2" || text == "\xC2\xB3";
}

}  // namespace

WindowsNameFault windows_name_fault(std::string_view piece) {
  if (piece.find(':') != std::string_view::npos) return WindowsNameFault::kColon;
  // Windows reads the name up to its first dot, without the blanks that end it.
  std::string_view base = piece.substr(0, piece.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (equals_ignoring_ascii_case(base, device)) return WindowsNameFault::kDevice;
  }
  if (base.size() >= 4 &&
      (equals_ignoring_ascii_case(base.substr(0, 3), "COM") ||
       equals_ignoring_ascii_case(base.substr(0, 3), "LPT")) &&
      is_device_digit(base.substr(3))) {
    return WindowsNameFault::kDevice;
  }
  return WindowsNameFault::kNone;
}

}  // namespace ambrook::text
