#include "dctl/file_name_check.h"

#include <fmt/format.h>

#include "text/relative_name.h"

namespace ambrook {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::expected<void, std::string> check_dctl_file_name(std::string_view filename) {
  if ((!filename.empty() && is_separator(filename.front())) || text::names_a_drive(filename) ||
      !text::resolve_relative_name(filename)) {
    return std::unexpected(fmt::format(
        "Refused to install {}: the file name leads outside the DCTL folder", filename));
  }
  return {};
}

}  // namespace ambrook
