#include "install/temp_install_folder.h"

#include <fmt/format.h>

#include "sys/platform.h"

namespace ambrook {

std::expected<void, std::string> prepare_temp_install_folder(const std::filesystem::path& folder) {
  if (sys::path_exists(folder)) (void)sys::remove_tree(folder);
  if (auto created = sys::create_folders(folder); !created) {
    return std::unexpected(fmt::format("Failed to create temp directory: {}", created.error()));
  }
  return {};
}

}  // namespace ambrook
