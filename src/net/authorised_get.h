#pragma once

// The one GET request of a network command.

#include <expected>
#include <string>

#include "net/credentials.h"
#include "net/http_client.h"

namespace ambrook {

// Sends a GET request for the URL with a client of its own, with Basic
// authorisation when both credentials are present and non-empty, and waits
// for the response within the limits (send_request). Fails with the client
// error's text.
std::expected<HttpResponse, std::string> send_get(std::string url, const Credentials& credentials,
                                                  const TransferLimits& limits);

}  // namespace ambrook
