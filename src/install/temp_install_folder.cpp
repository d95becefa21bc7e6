/*
 * Takes the two install locks and prepares the temporary install folder; each function returns its
 * error as the command's text. Both lock functions map an error from trying the lock to
 * lock_failure and a lock already held to kRunning.
 */
#include "install/temp_install_folder.h"

#include <fmt/format.h>

namespace ambrook {
namespace {

constexpr std::string_view kRunning = "Failed to install: another install is running";

std::string lock_failure(const std::filesystem::path& path, std::string_view cause) {
  return fmt::format("Failed to install: cannot take the install lock {}: {}",
                     sys::path_text(path), cause);
}

}  // namespace

std::expected<sys::FileLock, std::string> lock_install(const std::filesystem::path& folder) {
  const std::filesystem::path lock_file =
      folder.parent_path() / sys::path_from_utf8(INSTALL_LOCK_NAME);
  auto lock = sys::FileLock::try_lock(lock_file);
  // try_lock gives an error when the lock cannot be tried at all, and an empty optional when
  // another holder has it.
  if (!lock) return std::unexpected(lock_failure(lock_file, lock.error()));
  if (!*lock) return std::unexpected(std::string(kRunning));
  return std::move(**lock);
}

std::expected<std::optional<sys::FileLock>, std::string> lock_ofx_folder(
    const std::filesystem::path& ofx_folder) {
  // A folder that could not be made and is not there yields no lock instead of an error.
  if (!sys::create_folders(ofx_folder) && sys::entry_kind(ofx_folder) == sys::EntryKind::kNone) {
    return std::optional<sys::FileLock>();
  }
  auto lock = sys::FileLock::try_lock_folder(ofx_folder);
  if (!lock) return std::unexpected(lock_failure(ofx_folder, lock.error()));
  if (!*lock) return std::unexpected(std::string(kRunning));
  return lock;
}

std::expected<void, std::string> prepare_temp_install_folder(const std::filesystem::path& folder) {
  auto fail = [](std::string_view cause) {
    return std::unexpected(fmt::format("Failed to create temp directory: {}", cause));
  };
  // The ownership check comes before the removal, so nothing that may not be the user's own is
  // deleted.
  if (auto own = sys::check_private_folder(folder); !own) return fail(own.error());
  (void)sys::remove_tree(folder);
  if (auto parents = sys::create_folders(folder.parent_path()); !parents) {
    return fail(parents.error());
  }
  if (auto created = sys::create_private_folder(folder); !created) return fail(created.error());
  return {};
}

}  // namespace ambrook
