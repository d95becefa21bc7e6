#include "install/install_script.h"

#include <fmt/format.h>

namespace ambrook {
namespace {

std::string replace_all(std::string_view text, char from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  return out;
}

// Inside double quotes cmd.exe takes every character literally but "%"; the
// prefix goes in as it is.
std::string batch_quoted(std::string_view path, std::string_view prefix = {}) {
  return fmt::format("\"{}{}\"", prefix, replace_all(path, '%', "%%"));
}

// Inside single quotes the shell takes every character literally but "'".
std::string shell_quoted(std::string_view path) {
  return fmt::format("'{}'", replace_all(path, '\'', "'\\''"));
}

}  // namespace

std::string windows_install_script(const InstallScriptPaths& paths) {
  const std::string ofx = batch_quoted(paths.ofx_folder);
  const std::string dst = batch_quoted(paths.destination_bundle);
  const std::string_view source = paths.source_bundle;
  const std::size_t name_start = source.find_last_of("\\/") + 1;  // 0 when there is none
  const std::string src = batch_quoted(source.substr(name_start), "%~dp0");
  return fmt::format(
      "@echo off\n"
      "if not exist {0} mkdir {0}\n"
      "if exist {1} rmdir /s /q {1}\n"
      "xcopy /e /i /h /y {2} {1}\n",
      ofx, dst, src);
}

std::string posix_install_script(const InstallScriptPaths& paths) {
  return fmt::format(
      "set -e\n"
      "mkdir -p -- {0}\n"
      "rm -rf -- {1}\n"
      "cp -R -- {2} {1}\n",
      shell_quoted(paths.ofx_folder), shell_quoted(paths.destination_bundle),
      shell_quoted(paths.source_bundle));
}

std::string_view install_script_name(char separator) {
  return separator == '\\' ? "install_ofx.bat" : "install_ofx.sh";
}

std::string install_script(const InstallScriptPaths& paths, char separator) {
  return separator == '\\' ? windows_install_script(paths) : posix_install_script(paths);
}

}  // namespace ambrook
