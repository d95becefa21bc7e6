#pragma once

// The bodies of the commands fetch_versions and install_dctl. Each makes one
// GET request with a client of its own, within the transfer limits (a listing
// and a DCTL file are texts), and blocks its thread until the body has
// arrived; called on a worker thread of the command tasks. Calls share nothing.

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "net/credentials.h"
#include "net/http_client.h"

namespace ambrook {

// Fetches server_url exactly as passed and reads the body as a DCTL listing
// (read_dctl_listing), whatever the response's status. Fails with
// "Failed to fetch versions: {}" or "Failed to read response: {}" (the client
// error), or with the listing's failure.
std::expected<std::vector<std::string>, std::string> fetch_dctl_listing(
    const std::string& server_url, const Credentials& credentials,
    const TransferLimits& limits = TEXT_LIMITS);

// Downloads the file name, percent-encoded, from the server folder and writes
// the body, whatever the response's status, to folder/filename: the folder is
// created with its parents, a file that is there is replaced only once the new
// one is whole and on the disk (sys::replace_file). A name that leads outside
// the folder is refused before the request is made. Gives
// "Successfully installed {filename} to {target path}". Fails with
// "Failed to download file: {}", "Failed to read file data: {}" (the client
// error), "Failed to create Ambrook directory: {}", "Failed to write DCTL file: {}"
// (the system's error text) or the refusal; a failed write leaves the file that
// was there as it was.
std::expected<std::string, std::string> install_dctl_file(
    const std::string& server_url, const std::string& filename, const Credentials& credentials,
    const std::filesystem::path& folder, const TransferLimits& limits = TEXT_LIMITS);

}  // namespace ambrook
