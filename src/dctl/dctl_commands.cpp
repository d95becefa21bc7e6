/*
 * Holds the bodies of the two DCTL commands. One fetches and parses a folder listing. The other
 * checks a file name, downloads that file and writes it into a folder. Each makes one GET through
 * send_get and wraps every failure in a text naming the step that failed.
 */
#include "dctl/dctl_commands.h"

#include <fmt/format.h>

#include <string_view>

#include "dctl/file_name_check.h"
#include "dctl/listing.h"
#include "net/authorised_get.h"
#include "sys/platform.h"

namespace ambrook {

std::expected<std::vector<std::string>, std::string> fetch_dctl_listing(
    const std::string& server_url, const Credentials& credentials, const TransferLimits& limits) {
  auto response = send_get(server_url, credentials, limits);
  if (!response)
    return std::unexpected(fmt::format("Failed to fetch versions: {}", response.error()));
  auto body = read_body_text(*response);
  if (!body) return std::unexpected(fmt::format("Failed to read response: {}", body.error()));
  return read_dctl_listing(*body);
}

std::expected<std::string, std::string> install_dctl_file(const std::string& server_url,
                                                          const std::string& filename,
                                                          const Credentials& credentials,
                                                          const std::filesystem::path& folder,
                                                          const TransferLimits& limits) {
  // The name is checked before any request, so a refused name causes no network traffic and never
  // reaches the disk.
  if (auto checked = check_dctl_file_name(filename); !checked)
    return std::unexpected(checked.error());

  auto response = send_get(join_file_url(server_url, filename), credentials, limits);
  if (!response)
    return std::unexpected(fmt::format("Failed to download file: {}", response.error()));
  auto bytes = read_body_bytes(*response);
  if (!bytes) return std::unexpected(fmt::format("Failed to read file data: {}", bytes.error()));

  // The folder is created only after the whole body has arrived, so a failed download leaves no
  // new folder behind.
  if (auto created = sys::create_folders(folder); !created)
    return std::unexpected(fmt::format("Failed to create Ambrook directory: {}", created.error()));
  const std::filesystem::path target = folder / sys::path_from_utf8(filename);
  // The body bytes are viewed as chars without copying; the view is valid only while bytes lives.
  std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (auto written = sys::replace_file(target, content); !written)
    return std::unexpected(fmt::format("Failed to write DCTL file: {}", written.error()));

  // Folder and name come from UTF-8 texts, so the target always shows as one.
  auto shown = sys::path_to_utf8(target);
  // If the target cannot be shown as UTF-8, the message falls back to the bare file name.
  return fmt::format("Successfully installed {} to {}", filename, shown ? *shown : filename);
}

}  // namespace ambrook
