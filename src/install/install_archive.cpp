/*
 * Chains the install stages: it prepares the temporary folder, unpacks the zip into it and
 * installs the bundle. It stops at the first failure and passes that failure's text on unchanged.
 */
#include "install/install_archive.h"

#include "install/temp_install_folder.h"
#include "install/unpack_zip.h"

namespace ambrook {

std::expected<std::string, std::string> install_archive(std::span<const std::uint8_t> archive,
                                                        const std::filesystem::path& temp_folder,
                                                        const std::filesystem::path& ofx_folder,
                                                        std::string_view filename,
                                                        const ElevatedLauncher& launch) {
  if (auto prepared = prepare_temp_install_folder(temp_folder); !prepared) {
    return std::unexpected(prepared.error());
  }
  // The archive is unpacked only into a prepared folder; a failed preparation returns before any
  // entry is written.
  if (auto unpacked = unpack_zip(archive, temp_folder); !unpacked) {
    return std::unexpected(unpacked.error());
  }
  return install_unpacked_bundle(temp_folder, ofx_folder, filename, launch);
}

}  // namespace ambrook
