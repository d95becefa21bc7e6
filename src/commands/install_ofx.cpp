#include <fmt/format.h>

#include <utility>

#include "commands/command_arguments.h"
#include "commands/commands.h"
#include "install/bundle_install.h"
#include "install/download.h"
#include "install/install_archive.h"
#include "install/temp_install_folder.h"
#include "installed/plugin_bundle.h"
#include "sys/platform.h"

namespace ambrook {

CommandResult run_install_ofx(const CommandPayload& args) {
  constexpr std::string_view kName = "install_ofx";
  auto request = take_file_request_args(args, kName);
  if (!request) return std::unexpected(request.error());

  auto temp = sys::user_temp_folder();
  if (!temp)
    return std::unexpected(fmt::format("Failed to create temp directory: {}", temp.error()));
  const auto temp_folder = *temp / sys::path_from_utf8(TEMP_INSTALL_FOLDER_NAME);
  // Held from before the download to the end, so that a second install is answered at once.
  auto lock = lock_install(temp_folder);
  if (!lock) return std::unexpected(lock.error());
  auto ofx_lock = lock_ofx_folder(sys::OFX_PLUGIN_FOLDER);
  if (!ofx_lock) return std::unexpected(ofx_lock.error());
  // Before anything else, the earlier bundle of an install cut off in its swap goes back where
  // the user may move it; else the install script does so.
  (void)put_back_earlier_bundle(sys::OFX_PLUGIN_FOLDER / sys::path_from_utf8(PLUGIN_BUNDLE_NAME));
  // The elevated run takes the OFX folder's lock over, so that it stays held while the run may
  // change the folder, even should this process end first.
  auto launch = [&ofx_lock](const std::filesystem::path& script) {
    return sys::run_elevated_script(script, std::exchange(*ofx_lock, std::nullopt));
  };

  auto archive =
      download_archive({request->server_url, request->filename, std::move(request->credentials)});
  if (!archive) return std::unexpected(archive.error());
  return install_archive(*archive, temp_folder, sys::OFX_PLUGIN_FOLDER, request->filename, launch);
}

}  // namespace ambrook
