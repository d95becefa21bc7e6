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
// byte-order mark. cmd.exe reads a batch file in the console's code page, so
// the source bundle, which lies beside the batch file in the user's temporary
// folder, is named through the batch file's own folder ("%~dp0"), which cmd.exe
// holds as it was started, whatever characters it has; only the source's last
// component is written. The other paths are written as they read (the system's
// OFX folder is ASCII), each "%" doubled so that cmd.exe does not read it as a
// variable.
std::string windows_install_script(const InstallScriptPaths& paths);

// The POSIX shell script for /bin/sh: the same steps, each path single-quoted,
// stopping at the first failing step so that the exit status tells.
std::string posix_install_script(const InstallScriptPaths& paths);

// The script of the platform whose path separator is given ('\\': the batch
// file, any other: the shell script): its file name in the temporary install
// folder and its text.
std::string_view install_script_name(char separator);
std::string install_script(const InstallScriptPaths& paths, char separator);

}  // namespace ambrook
