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

  auto archive =
      download_archive({request->server_url, request->filename, std::move(request->credentials)});
  if (!archive) return std::unexpected(archive.error());
  auto temp = sys::user_temp_folder();
  if (!temp)
    return std::unexpected(fmt::format("Failed to create temp directory: {}", temp.error()));
  return install_archive(*archive, *temp / sys::path_from_utf8(TEMP_INSTALL_FOLDER_NAME),
                         sys::OFX_PLUGIN_FOLDER, request->filename, sys::run_elevated_script);
}

}  // namespace ambrook
