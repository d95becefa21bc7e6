#pragma once

// The install script that puts the unpacked bundle into the OFX plug-in folder
// with administrator rights. Like the direct install it replaces the installed
// bundle by a swap: it copies the new bundle into a staging folder beside it,
// moves the installed bundle aside, moves the new one in, and only then removes
// the earlier one; a failure before the swap leaves the installed bundle as it
// was. A run cut off between the two moves left no bundle but the earlier one
// beside it: the next run puts that one back before anything else. Pure texts,
// no I/O.

#include <string>
#include <string_view>

namespace ambrook {

// The paths as texts, each written as the path reads. The staging and replaced
// bundles lie in the OFX folder beside the destination bundle.
struct InstallScriptPaths {
  std::string ofx_folder;
  std::string destination_bundle;
  std::string source_bundle;
  std::string staging_bundle;   // the new bundle while it is copied
  std::string replaced_bundle;  // the earlier bundle once moved aside
};

// How the install script ends when it fails; 0 means that the new bundle is in place.
enum InstallScriptStatus : int {
  kScriptNotCopied = 10,     // the new bundle could not be copied; the installed one is unchanged
  kScriptInUse = 11,         // the installed bundle could not be moved aside; it is unchanged
  kScriptMovedBack = 12,     // the new bundle could not be moved in; the earlier one is back
  kScriptNotMovedBack = 13,  // nor could the earlier one be moved back: it is the replaced bundle
  kScriptBusy = 14,          // another install holds the lock on the OFX folder; nothing changed
};

// The Windows batch file: line-feed-ended lines, no byte-order mark. cmd.exe
// reads a batch file in the console's code page, so the source bundle, which
// lies beside the batch file in the user's temporary folder, is named through
// the batch file's own folder ("%~dp0"), which cmd.exe holds as it was started,
// whatever characters it has; only the source's last component is written. The
// other paths are written as they read (the system's OFX folder is ASCII), each
// "%" doubled so that cmd.exe does not read it as a variable.
std::string windows_install_script(const InstallScriptPaths& paths);

// The POSIX shell script for /bin/sh: the same steps, each path single-quoted.
// It holds the lock (flock) on the OFX folder from before its first change to
// its end: through descriptor 9 when that was handed to it already holding the
// lock, else taken anew; and it writes the new bundle through to the disk
// (sync) before its moves, and the OFX folder after them.
std::string posix_install_script(const InstallScriptPaths& paths);

// The script of the platform whose path separator is given ('\\': the batch
// file, any other: the shell script): its file name in the temporary install
// folder and its text.
std::string_view install_script_name(char separator);
std::string install_script(const InstallScriptPaths& paths, char separator);

}  // namespace ambrook
