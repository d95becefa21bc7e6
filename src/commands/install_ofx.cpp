#include <fmt/format.h>

#include "commands/commands.h"
#include "dispatch/arguments.h"
#include "install/download.h"
#include "install/install_archive.h"
#include "install/temp_install_folder.h"
#include "sys/platform.h"

namespace ambrook {

CommandResult run_install_ofx(const CommandPayload& args) {
  constexpr std::string_view kName = "install_ofx";
  auto server_url = take_string_arg(args, kName, "serverUrl");
  if (!server_url) return std::unexpected(server_url.error());
  auto filename = take_string_arg(args, kName, "filename");
  if (!filename) return std::unexpected(filename.error());
  auto credentials = take_credentials(args, kName);
  if (!credentials) return std::unexpected(credentials.error());

  auto archive =
      download_archive({std::move(*server_url), *filename, std::move(credentials->username),
                        std::move(credentials->password)});
  if (!archive) return std::unexpected(archive.error());
  auto temp = sys::user_temp_folder();
  if (!temp)
    return std::unexpected(fmt::format("Failed to create temp directory: {}", temp.error()));
  return install_archive(*archive, *temp / sys::path_from_utf8(TEMP_INSTALL_FOLDER_NAME),
                         sys::OFX_PLUGIN_FOLDER, *filename, sys::run_elevated_script);
}

}  // namespace ambrook
