/*
 * File-system helpers for the install that create folders parent by parent and reword failures to
 * name the action and the path.
 */
#include "install/file_steps.h"

#include <fmt/format.h>

namespace ambrook::file_steps {

namespace fs = std::filesystem;

std::expected<void, sys::FileError> create_with_parents(const fs::path& folder) {
  if (sys::path_exists(folder)) return {};
  const fs::path parent = folder.parent_path();
  // A root's parent is itself, so the recursion stops there or at an empty parent.
  if (!parent.empty() && parent != folder) {
    if (auto made = create_with_parents(parent); !made) return made;
  }
  return sys::create_folder(folder);
}

sys::FileError named(std::string_view action, const fs::path& path, const sys::FileError& error) {
  return {error.cause, fmt::format("could not {} {}: {}", action, sys::path_text(path), error.text)};
}

}  // namespace ambrook::file_steps
