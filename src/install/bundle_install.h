#pragma once

// From the unpacked archive to the installed bundle: the direct copy with the
// program's own rights and, when that fails, the install script run with
// administrator rights. Runs on the calling thread and blocks it.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sys/platform.h"

namespace ambrook {

// Runs the install script at the given path with administrator rights and
// waits for it to end (sys::run_elevated_script; tests pass a fake).
using ElevatedLauncher = std::function<sys::ElevatedRun(const std::filesystem::path& script)>;

// Copies the source folder's tree into the target folder, creating it with its
// parents. Folders that are links are copied as one file is, never followed.
// The first failure ends the copy and is returned, its text naming the path;
// what was copied stays.
std::expected<void, sys::FileError> copy_dir_recursive(const std::filesystem::path& source,
                                                       const std::filesystem::path& target);

// How the direct install ended.
struct DirectInstall {
  enum class Outcome {
    kInstalled,
    kRefused,  // the system refused a step for want of rights: the install script may do it
    kFailed,   // for another cause, given in `error`
  };
  Outcome outcome = Outcome::kFailed;
  std::string error;  // kFailed: the command's error text
};

// An install cut off between the two moves of a swap left no destination bundle
// but the earlier one, whole, as the replaced bundle beside it: moves that one
// back. Does nothing otherwise. The failure names the move and the path.
std::expected<void, sys::FileError> put_back_earlier_bundle(
    const std::filesystem::path& destination_bundle);

// Replaces the destination bundle by the source bundle with the program's own
// rights, by a swap: copies the source into the staging bundle (beside the
// destination, see InstallScriptPaths) and writes it through to the disk
// (sys::flush_tree), then exchanges it with whatever is at the destination (a
// folder, a file or a link, never followed) in one step (sys::exchange_paths),
// or, where the file system has no such step, moves the destination aside to
// the replaced bundle and the staging bundle in; writes the OFX folder through
// and removes the earlier bundle (a failed removal is ignored; the next install
// removes it). It begins with put_back_earlier_bundle. A failure before
// the swap removes the staging bundle and leaves the destination as it was; a
// bundle of which another program holds a file is left alone, and the error
// names the file.
DirectInstall try_direct_install(const std::filesystem::path& ofx_folder,
                                 const std::filesystem::path& destination_bundle,
                                 const std::filesystem::path& source_bundle);

// The first "_"-separated piece of the archive's file name that begins with
// "v" ("Vornix_v1.2.0_Win.zip" gives "v1.2.0"), or none.
std::optional<std::string> find_version_piece(std::string_view filename);

// Installs the bundle unpacked in `temp_folder` into `ofx_folder`: checks that
// the bundle is there before the OFX folder is touched, writes the install
// script, tries the direct install, and runs the script through `launch` only
// when the system refused it. Removes `temp_folder` once the copy has ended or
// the elevated run has been refused. Returns "Successfully installed Vornix {}"
// or the command's error text.
std::expected<std::string, std::string> install_unpacked_bundle(
    const std::filesystem::path& temp_folder, const std::filesystem::path& ofx_folder,
    std::string_view filename, const ElevatedLauncher& launch);

}  // namespace ambrook
