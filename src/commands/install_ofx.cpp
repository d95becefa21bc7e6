#include <fmt/format.h>

#include "commands/command_arguments.h"
#include "commands/commands.h"
#include "install/download.h"
#include "install/install_archive.h"
#include "install/temp_install_folder.h"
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

  auto archive =
      download_archive({request->server_url, request->filename, std::move(request->credentials)});
  if (!archive) return std::unexpected(archive.error());
  return install_archive(*archive, temp_folder, sys::OFX_PLUGIN_FOLDER, request->filename,
                         sys::run_elevated_script);
}

}  // namespace ambrook
