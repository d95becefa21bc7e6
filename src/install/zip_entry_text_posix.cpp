/*
 * Passes the reader's UTF-8 name through, and gives its link target with a fallback.
 */
#include <archive_entry.h>

#include "install/zip_entry_text.h"

namespace ambrook {

std::optional<std::string> entry_name(archive_entry* entry) {
  const char* name = archive_entry_pathname_utf8(entry);
  if (name == nullptr) return std::nullopt;
  return std::string(name);
}

std::string link_target(archive_entry* entry) {
  const char* target = archive_entry_symlink_utf8(entry);
  // Without a UTF-8 form, the link text is taken as the reader holds it.
  if (target == nullptr) target = archive_entry_symlink(entry);
  return target != nullptr ? target : "";
}

}  // namespace ambrook
