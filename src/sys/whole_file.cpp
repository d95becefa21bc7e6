// File operations built on the per-platform ones.
#include "sys/platform.h"

namespace ambrook::sys {

std::expected<void, std::string> write_whole_file(const fs::path& path, std::string_view bytes) {
  auto file = OutputFile::create(path);
  if (!file) return std::unexpected(file.error());
  return file->write(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

}  // namespace ambrook::sys
