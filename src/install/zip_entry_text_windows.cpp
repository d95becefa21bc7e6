/*
 * Converts the reader's wide-character name and link target to UTF-8 through the platform's path
 * conversion; a link falls back to the reader's narrow forms.
 */
#include <archive_entry.h>

#include <filesystem>

#include "install/zip_entry_text.h"
#include "sys/platform.h"

namespace ambrook {

std::optional<std::string> entry_name(archive_entry* entry) {
  const wchar_t* name = archive_entry_pathname_w(entry);
  if (name == nullptr) return std::nullopt;
  // A name that cannot be converted counts as not valid text.
  auto text = sys::path_to_utf8(std::filesystem::path(name));
  if (!text) return std::nullopt;
  return std::move(*text);
}

std::string link_target(archive_entry* entry) {
  if (const wchar_t* wide = archive_entry_symlink_w(entry)) {
    if (auto text = sys::path_to_utf8(std::filesystem::path(wide))) return std::move(*text);
  }
  const char* target = archive_entry_symlink_utf8(entry);
  if (target == nullptr) target = archive_entry_symlink(entry);
  return target != nullptr ? target : "";
}

}  // namespace ambrook
