#pragma once

// The HTTP client of the network commands: one client per command call, used
// for that call's one GET request and released when the command ends. Client,
// request and response belong to one command task at a time (they may move
// between threads, never be used from two at once); nothing is shared between
// clients. Every failure is the client error's display text: a phrase naming
// the kind of failure ("builder error", "error sending request", ...) and, when
// the URL parsed, " for url (", the URL and ")". A password written into the
// URL is left out of these texts.

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/request_conventions.h"

namespace ambrook {

inline constexpr std::string_view BROWSER_USER_AGENT =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/121.0.0.0 Safari/537.36";

class HttpRequest;
class HttpResponse;

// What ends a transfer that would otherwise hang or fill the memory. A body
// that grows past max_body_bytes is refused as it arrives; a transfer that
// moves fewer than low_speed_bytes_per_second for low_speed_time in a row
// (nothing at all included) ends, before the headers as after them.
struct TransferLimits {
  std::uint64_t max_body_bytes = 0;
  std::chrono::seconds connect_time{30};  // to connect, the TLS handshake included
  std::uint32_t low_speed_bytes_per_second = 1024;
  std::chrono::seconds low_speed_time{60};
};

// A plug-in archive: up to 4 GiB.
inline constexpr TransferLimits ARCHIVE_LIMITS{.max_body_bytes = std::uint64_t{4} << 30};
// Every other body (texts, manifests, listings, DCTL files): up to 64 MiB.
inline constexpr TransferLimits TEXT_LIMITS{.max_body_bytes = std::uint64_t{64} << 20};

// Owns one transfer handle. A client whose handle could not be set up keeps
// that failure; sending a request with it fails with the failure's text.
class HttpClient {
 public:
  HttpClient(HttpClient&&) noexcept = default;
  HttpClient& operator=(HttpClient&&) noexcept = default;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient() = default;

 private:
  struct HandleDeleter {
    void operator()(void* handle) const noexcept;
  };
  HttpClient() = default;

  std::unique_ptr<void, HandleDeleter> handle_;
  std::string setup_error_;

  friend HttpClient create_http_client();
  friend class HttpRequest;
};

// A GET request; it uses its client's handle, so the client must outlive it.
class HttpRequest {
 public:
  HttpRequest(HttpRequest&&) noexcept = default;
  HttpRequest& operator=(HttpRequest&&) noexcept = default;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest() = default;

 private:
  HttpRequest(const HttpClient& client, std::string url)
      : handle_(client.handle_.get()), setup_error_(client.setup_error_), url_(std::move(url)) {}

  void* handle_;             // the client's; null when it could not be set up
  std::string setup_error_;  // why, then
  std::string url_;
  std::vector<std::string> headers_;  // "Name: value" lines added to the defaults

  friend HttpRequest http_get(HttpClient& client, std::string url);
  friend void set_basic_auth(HttpRequest& request, std::string_view username,
                             std::string_view password);
  friend std::expected<HttpResponse, std::string> send_request(HttpRequest request,
                                                               const TransferLimits& limits);
};

// A response whose status and headers have arrived. Its body is read once,
// with read_body_text or read_body_bytes.
class HttpResponse {
 public:
  HttpResponse(HttpResponse&&) noexcept = default;
  HttpResponse& operator=(HttpResponse&&) noexcept = default;
  HttpResponse(const HttpResponse&) = delete;
  HttpResponse& operator=(const HttpResponse&) = delete;
  ~HttpResponse() = default;

  int status() const { return status_; }
  // The URL of the response (after redirects), as the URL standard writes it
  // but without a password written into it, as error texts show it.
  const std::string& url() const { return url_; }
  // The first value of the header, matched case-insensitively; none when absent.
  std::optional<std::string> header(std::string_view name) const;

 private:
  HttpResponse() = default;

  int status_ = 0;
  std::string url_;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::vector<std::uint8_t> body_;
  std::string body_error_;  // the display text when the body was cut off
  bool body_taken_ = false;

  friend std::expected<HttpResponse, std::string> send_request(HttpRequest request,
                                                               const TransferLimits& limits);
  friend std::expected<std::vector<std::uint8_t>, std::string> read_body_bytes(
      HttpResponse& response);
};

// A client with the default header User-Agent = BROWSER_USER_AGENT. Setting up
// the transfer handle is tried a few times; never fails here (see HttpClient).
HttpClient create_http_client();

// A GET request for the URL text; a URL that is no absolute http(s) URL with a
// host fails only when the request is sent ("builder error").
HttpRequest http_get(HttpClient& client, std::string url);

// Adds one "Authorization: Basic base64(user:password)" header.
void set_basic_auth(HttpRequest& request, std::string_view username, std::string_view password);

// Adds Basic authorisation only when both texts are present and non-empty.
void apply_basic_auth(HttpRequest& request, const std::optional<std::string>& username,
                      const std::optional<std::string>& password);

// Sends the request and waits, blocking the calling thread, until the status
// line and headers have arrived, redirects followed; the body is then read to
// its end as well, within the limits (none on the whole transfer's time). Any
// status is a success here. A transfer ended by the low-speed limit fails with
// "transfer too slow (under {speed}/s for {time} s)": the send itself when no
// headers had arrived, the body's read after them. A body past the size limit
// fails the body's read with "response body larger than {size}".
std::expected<HttpResponse, std::string> send_request(HttpRequest request,
                                                      const TransferLimits& limits);

// The whole body, decoded as text by the response's charset (UTF-8 by default);
// fails when the body was cut off or has been read already.
std::expected<std::string, std::string> read_body_text(HttpResponse& response);
// The whole body as bytes; fails when the body was cut off or has been read already.
std::expected<std::vector<std::uint8_t>, std::string> read_body_bytes(HttpResponse& response);

}  // namespace ambrook
