/*
 * Builds the fixed DCTL install folder from its pieces, both as text with a chosen separator and
 * as a platform path.
 */
#include "dctl/install_folder.h"

#include <string_view>

#include "sys/platform.h"

namespace ambrook {

std::string dctl_install_folder_text(char separator) {
  constexpr std::string_view kPieces[] = {
      "Application Support", "Blackmagic Design", "DaVinci Resolve", "LUT", "DCTL", "Ambrook"};
  // Only the separators after "/Library" depend on the argument; with "\" the text begins
  // "/Library\Application Support".
  std::string folder = "/Library";
  for (std::string_view piece : kPieces) {
    folder += separator;
    folder += piece;
  }
  return folder;
}

std::filesystem::path dctl_install_folder() {
  return sys::path_from_utf8(dctl_install_folder_text(sys::path_separator()));
}

}  // namespace ambrook
