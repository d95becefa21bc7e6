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

// The last component of a path text.
std::string_view last_component(std::string_view path) {
  return path.substr(path.find_last_of("\\/") + 1);  // all of it when there is no separator
}

}  // namespace

std::string windows_install_script(const InstallScriptPaths& paths) {
  const std::string ofx = batch_quoted(paths.ofx_folder);
  const std::string dst = batch_quoted(paths.destination_bundle);
  const std::string src = batch_quoted(last_component(paths.source_bundle), "%~dp0");
  const std::string staging = batch_quoted(paths.staging_bundle);
  const std::string replaced = batch_quoted(paths.replaced_bundle);
  // "ren" takes the new name without a folder, so it never moves anything into a folder.
  const std::string dst_name = batch_quoted(last_component(paths.destination_bundle));
  const std::string replaced_name = batch_quoted(last_component(paths.replaced_bundle));
  // Each step is checked by what it leaves, not by ERRORLEVEL or "||": cmd.exe leaves
  // ERRORLEVEL alone after some failures of its own commands, and other cmd.exe
  // implementations read "||" as "&".
  return fmt::format(
      "@echo off\n"
      "if not exist {ofx} mkdir {ofx}\n"
      "if not exist {ofx} exit /b {not_copied}\n"
      "if not exist {dst} if exist {replaced} ren {replaced} {dst_name}\n"
      "if not exist {dst} if exist {replaced} exit /b {not_copied}\n"
      "if exist {staging} rmdir /s /q {staging}\n"
      "if exist {staging} exit /b {not_copied}\n"
      "xcopy /e /i /h /y {src} {staging}\n"
      "if errorlevel 1 goto not_copied\n"
      "if exist {replaced} rmdir /s /q {replaced}\n"
      "if exist {replaced} goto in_use\n"
      "if exist {dst} ren {dst} {replaced_name}\n"
      "if exist {dst} goto in_use\n"
      "ren {staging} {dst_name}\n"
      "if not exist {dst} goto move_back\n"
      "if exist {replaced} rmdir /s /q {replaced}\n"
      "exit /b 0\n"
      ":not_copied\n"
      "if exist {staging} rmdir /s /q {staging}\n"
      "exit /b {not_copied}\n"
      ":in_use\n"
      "rmdir /s /q {staging}\n"
      "exit /b {in_use}\n"
      ":move_back\n"
      "if not exist {replaced} goto moved_back\n"
      "ren {replaced} {dst_name}\n"
      "if not exist {dst} exit /b {not_moved_back}\n"
      ":moved_back\n"
      "rmdir /s /q {staging}\n"
      "exit /b {moved_back}\n",
      fmt::arg("ofx", ofx), fmt::arg("dst", dst), fmt::arg("src", src),
      fmt::arg("staging", staging), fmt::arg("replaced", replaced), fmt::arg("dst_name", dst_name),
      fmt::arg("replaced_name", replaced_name),
      fmt::arg("not_copied", static_cast<int>(kScriptNotCopied)),
      fmt::arg("in_use", static_cast<int>(kScriptInUse)),
      fmt::arg("moved_back", static_cast<int>(kScriptMovedBack)),
      fmt::arg("not_moved_back", static_cast<int>(kScriptNotMovedBack)));
}

std::string posix_install_script(const InstallScriptPaths& paths) {
  const std::string staging = shell_quoted(paths.staging_bundle);
  const std::string dst = shell_quoted(paths.destination_bundle);
  const std::string replaced = shell_quoted(paths.replaced_bundle);
  // -T: the target is the path itself, never a folder to move or copy into.
  // Should "exec 9<" fail, the shell ends there (status 2), before any change.
  return fmt::format(
      "mkdir -p -- {ofx} || exit {not_copied}\n"
      "if ! flock -n 9 2>/dev/null; then\n"
      "  exec 9< {ofx}\n"
      "  flock -n 9 || exit {busy}\n"
      "fi\n"
      "if [ ! -e {dst} ] && [ ! -L {dst} ] && [ -d {replaced} ] && [ ! -L {replaced} ]; then\n"
      "  mv -T -- {replaced} {dst} || exit {not_copied}\n"
      "fi\n"
      "rm -rf -- {staging} || exit {not_copied}\n"
      "cp -R -T -- {src} {staging} || {{ rm -rf -- {staging}; exit {not_copied}; }}\n"
      "sync -f -- {staging} || {{ rm -rf -- {staging}; exit {not_copied}; }}\n"
      "rm -rf -- {replaced} || {{ rm -rf -- {staging}; exit {in_use}; }}\n"
      "if [ -e {dst} ] || [ -L {dst} ]; then\n"
      "  mv -T -- {dst} {replaced} || {{ rm -rf -- {staging}; exit {in_use}; }}\n"
      "fi\n"
      "if ! mv -T -- {staging} {dst}; then\n"
      "  if [ -e {replaced} ] || [ -L {replaced} ]; then\n"
      "    mv -T -- {replaced} {dst} || exit {not_moved_back}\n"
      "  fi\n"
      "  rm -rf -- {staging}\n"
      "  exit {moved_back}\n"
      "fi\n"
      "sync -- {ofx}\n"
      "rm -rf -- {replaced}\n"
      "exit 0\n",
      fmt::arg("ofx", shell_quoted(paths.ofx_folder)),
      fmt::arg("src", shell_quoted(paths.source_bundle)), fmt::arg("staging", staging),
      fmt::arg("dst", dst), fmt::arg("replaced", replaced),
      fmt::arg("not_copied", static_cast<int>(kScriptNotCopied)),
      fmt::arg("in_use", static_cast<int>(kScriptInUse)),
      fmt::arg("moved_back", static_cast<int>(kScriptMovedBack)),
      fmt::arg("not_moved_back", static_cast<int>(kScriptNotMovedBack)),
      fmt::arg("busy", static_cast<int>(kScriptBusy)));
}

std::string_view install_script_name(char separator) {
  return separator == '\\' ? "install_ofx.bat" : "install_ofx.sh";
}

std::string install_script(const InstallScriptPaths& paths, char separator) {
  return separator == '\\' ? windows_install_script(paths) : posix_install_script(paths);
}

}  // namespace ambrook
