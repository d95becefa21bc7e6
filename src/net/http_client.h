#pragma once

// The HTTP client of the network commands: one client per command call, used
// for that call's one GET request and released when the command ends.
// Every failure is the client error's display text: a phrase naming the kind of
// failure ("builder error", "error sending request", ...) and, when the URL
// parsed, " for url (", the URL and ")".

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambrook {

inline constexpr std::string_view BROWSER_USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/121.0.0.0 Safari/537.36";

class HttpClient;
class HttpRequest;
class HttpResponse;

// A client with the default header User-Agent = BROWSER_USER_AGENT.
HttpClient create_http_client();

// A GET request for the URL text; a URL that is no absolute http(s) URL with a
// host fails only when the request is sent ("builder error").
HttpRequest http_get(HttpClient& client, std::string url);

// Adds one "Authorization: Basic base64(user:password)" header.
void set_basic_auth(HttpRequest& request, std::string_view username, std::string_view password);

// Adds Basic authorisation only when both texts are present and non-empty.
void apply_basic_auth(HttpRequest& request, const std::optional<std::string>& username,
                      const std::optional<std::string>& password);

// Sends the request and waits until the status line and headers have arrived,
// redirects followed. Any status is a success here.
std::expected<HttpResponse, std::string> send_request(HttpRequest request);

// The whole body, decoded as text by the response's charset (UTF-8 by default).
std::expected<std::string, std::string> read_body_text(HttpResponse& response);
// The whole body as bytes.
std::expected<std::vector<std::uint8_t>, std::string> read_body_bytes(HttpResponse& response);

// "404 Not Found"; "599 <unknown status code>" for a code without a registered phrase.
std::string status_text(int status);

// Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~).
std::string percent_encode(std::string_view text);
// serverUrl, a "/" unless it ends with one, and the percent-encoded file name.
std::string join_file_url(std::string_view server_url, std::string_view file_name);

}  // namespace ambrook
