/*
 * Makes a fresh client per call, binds a GET request to its handle, adds Basic authorisation when
 * both credentials are set, and sends it within the limits.
 */
#include "net/authorised_get.h"

namespace ambrook {

std::expected<HttpResponse, std::string> send_get(std::string url, const Credentials& credentials,
                                                  const TransferLimits& limits) {
  HttpClient client = create_http_client();
  HttpRequest request = http_get(client, std::move(url));
  apply_basic_auth(request, credentials.username, credentials.password);
  return send_request(std::move(request), limits);
}

}  // namespace ambrook
