#pragma once

// The install script that copies the unpacked bundle into the OFX plug-in
// folder with administrator rights: three steps (create the OFX folder,
// remove the installed bundle, copy the new one). Pure texts, no I/O.

#include <string>
#include <string_view>

namespace ambrook {

// The three paths as texts, each written as the path reads.
struct InstallScriptPaths {
  std::string ofx_folder;
  std::string destination_bundle;
  std::string source_bundle;
};

// The Windows batch file: four lines, each ending in one line feed, no
// byte-order mark. Its first line switches cmd.exe to UTF-8 so that the UTF-8
// paths of the later lines are read as written; every "%" of a path is doubled
// so that cmd.exe does not read it as a variable.
std::string windows_install_script(const InstallScriptPaths& paths);

// The POSIX shell script for /bin/sh: the same steps, each path single-quoted,
// stopping at the first failing step so that the exit status tells.
std::string posix_install_script(const InstallScriptPaths& paths);

// This platform's script: its file name in the temporary install folder and its text.
extern const std::string_view INSTALL_SCRIPT_NAME;
std::string install_script(const InstallScriptPaths& paths);

}  // namespace ambrook
