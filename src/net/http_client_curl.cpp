// The HTTP client on libcurl: one easy handle per client.
#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>
#include <mutex>
#include <new>
#include <ranges>
#include <span>

#include "net/ascii_text.h"
#include "net/http_client.h"
#include "net/text_decoding.h"

namespace ambrook {
namespace {

constexpr int kSetupAttempts = 3;
constexpr long kMaxRedirects = 10;
// libcurl's receive buffer: fewer, larger reads and body callbacks on fast links.
constexpr long kReceiveBufferBytes = 512 * 1024;
// A body of announced length, up to kBodyReserveLimit, is reserved at once. One of unknown
// length grows in blocks, each as large as the body so far, from kFirstBlockBytes up to
// kBlockBytes: past the C library's largest threshold for mapping an allocation of its own
// (32 MiB in glibc), so that a block copied into the whole body is handed back at once.
constexpr std::size_t kBodyReserveLimit = std::size_t{1} << 30;
constexpr std::size_t kFirstBlockBytes = 64 * 1024;
constexpr std::size_t kBlockBytes = 64 * 1024 * 1024;

constexpr std::string_view kBuilderError = "builder error";
constexpr std::string_view kSendError = "error sending request";
constexpr std::string_view kRedirectError = "error following redirect";
constexpr std::string_view kBodyError = "request or response body error";

bool is_scheme_text(std::string_view scheme) {
  if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  return std::ranges::all_of(scheme, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

struct UrlHandle {
  struct Deleter {
    void operator()(CURLU* handle) const noexcept { curl_url_cleanup(handle); }
  };
  std::unique_ptr<CURLU, Deleter> url{curl_url()};
};

std::string take_curl_text(char* text) {
  std::string out = text ? text : "";
  curl_free(text);
  return out;
}

// A URL text in the form the URL standard writes it: default port dropped,
// host in lower case, dot segments resolved. None when curl cannot parse it
// (with the flags curl_url_set takes).
std::optional<std::string> serialise_url(const std::string& text, unsigned int flags = 0) {
  UrlHandle handle;
  if (!handle.url ||
      curl_url_set(handle.url.get(), CURLUPART_URL, text.c_str(), flags) != CURLUE_OK) {
    return std::nullopt;
  }
  char* host = nullptr;
  if (curl_url_get(handle.url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK) {
    std::string lower = ascii_lowercase(take_curl_text(host));
    curl_url_set(handle.url.get(), CURLUPART_HOST, lower.c_str(), 0);
  }
  char* url = nullptr;
  if (curl_url_get(handle.url.get(), CURLUPART_URL, &url, CURLU_NO_DEFAULT_PORT) != CURLUE_OK) {
    return std::nullopt;
  }
  return take_curl_text(url);
}

// The URL as error texts show it: a password written into it is left out.
std::string display_url(const std::string& url) {
  UrlHandle handle;
  char* password = nullptr;
  if (!handle.url ||
      curl_url_set(handle.url.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
          CURLUE_OK ||
      curl_url_get(handle.url.get(), CURLUPART_PASSWORD, &password, 0) != CURLUE_OK) {
    return url;
  }
  curl_free(password);
  char* shown = nullptr;
  if (curl_url_set(handle.url.get(), CURLUPART_PASSWORD, nullptr, 0) != CURLUE_OK ||
      curl_url_get(handle.url.get(), CURLUPART_URL, &shown, CURLU_NO_DEFAULT_PORT) != CURLUE_OK) {
    return url;
  }
  return take_curl_text(shown);
}

// The target of a redirect from `base` to `location`, of any scheme, in standard form. None
// when it cannot be parsed.
std::optional<std::string> redirect_target(const std::string& base, const std::string& location) {
  UrlHandle handle;
  char* target = nullptr;
  constexpr unsigned int kAnyScheme = CURLU_NON_SUPPORT_SCHEME;
  if (!handle.url ||
      curl_url_set(handle.url.get(), CURLUPART_URL, base.c_str(), kAnyScheme) != CURLUE_OK ||
      curl_url_set(handle.url.get(), CURLUPART_URL, location.c_str(),
                   kAnyScheme | CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK ||
      curl_url_get(handle.url.get(), CURLUPART_URL, &target, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  return serialise_url(take_curl_text(target), kAnyScheme);
}

std::string client_error(std::string_view phrase, const std::string& url) {
  std::string text(phrase);
  if (!url.empty()) text.append(" for url (").append(display_url(url)).append(")");
  return text;
}

// A byte count in the largest binary unit that divides it: "4 GiB", "1 KiB", "1000 bytes".
std::string size_text(std::uint64_t bytes) {
  constexpr std::string_view kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes == 0 || bytes % 1024 != 0) return fmt::format("{} bytes", bytes);
  std::size_t unit = 0;
  bytes /= 1024;
  while (unit + 1 < std::size(kUnits) && bytes % 1024 == 0) {
    bytes /= 1024;
    ++unit;
  }
  return fmt::format("{} {}", bytes, kUnits[unit]);
}

std::string too_slow_phrase(const TransferLimits& limits) {
  return fmt::format("transfer too slow (under {}/s for {} s)",
                     size_text(limits.low_speed_bytes_per_second), limits.low_speed_time.count());
}

std::string too_large_phrase(const TransferLimits& limits) {
  return fmt::format("response body larger than {}", size_text(limits.max_body_bytes));
}

// Percent-encodes the bytes that the URL standard encodes after the host.
std::string encode_after_host(std::string_view rest) {
  std::string out;
  bool in_path = true;
  for (char c : rest) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '?' || c == '#') in_path = false;
    if (in_path && c == '\\') {
      out += '/';
    } else if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '<' || c == '>' || c == '`' ||
               (in_path && (c == '{' || c == '}'))) {
      append_percent_byte(out, byte);
    } else {
      out += c;
    }
  }
  return out;
}

// Checks the request URL before anything is sent: an absolute http or https URL
// with a host. Gives the URL to request, or the "builder error" display text.
std::expected<std::string, std::string> request_url(std::string_view text) {
  // Leading and trailing C0 controls and spaces are dropped; tabs and newlines removed.
  auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
  std::string cleaned;
  std::ranges::copy_if(text, std::back_inserter(cleaned),
                       [](char c) { return c != '\t' && c != '\n' && c != '\r'; });

  std::size_t colon = cleaned.find(':');
  if (colon == std::string::npos || !is_scheme_text(std::string_view(cleaned).substr(0, colon))) {
    return std::unexpected(std::string(kBuilderError));  // not an absolute URL
  }
  std::string scheme = ascii_lowercase(std::string_view(cleaned).substr(0, colon));
  std::string_view rest = std::string_view(cleaned).substr(colon + 1);
  if (scheme != "http" && scheme != "https") {
    return std::unexpected(client_error(kBuilderError, scheme + ":" + std::string(rest)));
  }
  // Special URLs take any run of slashes or backslashes before the host.
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  std::size_t host_end = std::min(rest.find_first_of("/\\?#"), rest.size());
  std::string_view authority = rest.substr(0, host_end);
  if (authority.empty() || authority.ends_with('@')) {
    return std::unexpected(std::string(kBuilderError));  // no host
  }
  // No host holds controls or spaces; a NUL must not cut the host short either.
  if (std::ranges::any_of(
          authority, [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; })) {
    return std::unexpected(std::string(kBuilderError));
  }
  auto url = serialise_url(scheme + "://" + std::string(authority) +
                           encode_after_host(rest.substr(host_end)));
  if (!url) return std::unexpected(std::string(kBuilderError));
  return *url;
}

void global_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct HeaderList {
  struct Deleter {
    void operator()(curl_slist* first) const noexcept { curl_slist_free_all(first); }
  };
  std::unique_ptr<curl_slist, Deleter> list;

  bool append(const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return false;
    list.release();
    list.reset(grown);
    return true;
  }
};

// A body as it arrives: no byte is copied as it grows, and the whole is put together once, at
// the end, each block freed once it is copied, so that the body is held about once throughout.
class BodyBuffer {
 public:
  std::size_t size() const { return size_; }

  // `announced`: a length that a block for the whole body may be reserved for at once.
  void append(std::span<const std::uint8_t> bytes, std::optional<std::uint64_t> announced) {
    while (!bytes.empty()) {
      if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
        std::size_t room = std::clamp(size_, kFirstBlockBytes, kBlockBytes);
        if (blocks_.empty() && announced && *announced >= bytes.size() &&
            *announced <= kBodyReserveLimit) {
          room = static_cast<std::size_t>(*announced);
        }
        blocks_.emplace_back().reserve(std::max(room, std::size_t{1}));
      }
      std::vector<std::uint8_t>& block = blocks_.back();
      const std::size_t part = std::min(bytes.size(), block.capacity() - block.size());
      block.insert(block.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(part));
      bytes = bytes.subspan(part);
      size_ += part;
    }
  }

  std::vector<std::uint8_t> take() {
    if (blocks_.size() == 1) return std::move(blocks_.front());
    std::vector<std::uint8_t> whole;
    whole.reserve(size_);
    for (std::vector<std::uint8_t>& block : blocks_) {
      whole.insert(whole.end(), block.begin(), block.end());
      std::vector<std::uint8_t>().swap(block);
    }
    return whole;
  }

 private:
  std::vector<std::vector<std::uint8_t>> blocks_;
  std::size_t size_ = 0;
};

// Whether a Transfer-Encoding value asks for nothing but chunked framing: any other coding
// was not asked for, and is not decoded.
bool only_chunked(std::string_view value) {
  for (auto part : std::views::split(value, ',')) {
    std::string_view coding(part.begin(), part.end());
    while (!coding.empty() && (coding.front() == ' ' || coding.front() == '\t'))
      coding.remove_prefix(1);
    while (!coding.empty() && (coding.back() == ' ' || coding.back() == '\t'))
      coding.remove_suffix(1);
    if (ascii_lowercase(coding) != "chunked") return false;
  }
  return true;
}

// What the callbacks gather during one transfer. Each response of a redirect
// chain starts afresh; only the last one is kept.
struct Transfer {
  std::uint64_t body_limit = 0;  // the body is refused when it would grow past this
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  BodyBuffer body;
  std::optional<std::uint64_t> content_length;
  bool has_location = false;
  std::string location;  // the Location header's value, when there is one
  // The headers of the response that will be handed to the caller are complete.
  bool final_headers = false;
  bool body_over_limit = false;
  bool unasked_coding = false;  // a transfer coding other than chunked: the body is refused

  void header_line(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
      std::uint64_t limit = body_limit;
      *this = Transfer{};
      body_limit = limit;
      std::size_t space = line.find(' ');
      if (space != std::string_view::npos) {
        std::string_view code = line.substr(space + 1, 3);
        std::from_chars(code.data(), code.data() + code.size(), status);
      }
      return;
    }
    if (line.empty()) {
      bool informational = status < 200;
      bool followed = status >= 300 && status < 400 && has_location;
      final_headers = !informational && !followed;
      return;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    std::string name(line.substr(0, colon));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
      value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    const std::string lower_name = ascii_lowercase(name);
    if (lower_name == "location") {
      has_location = true;
      location = value;
    }
    if (lower_name == "transfer-encoding" && !only_chunked(value)) unasked_coding = true;
    if (lower_name == "content-length" && !content_length) {
      std::uint64_t length = 0;
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
      if (error == std::errc{} && end == value.data() + value.size()) content_length = length;
    }
    headers.emplace_back(std::move(name), std::string(value));
  }
};

extern "C" std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  try {
    static_cast<Transfer*>(user)->header_line(std::string_view(data, size * count));
    return size * count;
  } catch (...) {
    return 0;
  }
}

extern "C" std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  try {
    auto& transfer = *static_cast<Transfer*>(user);
    if (transfer.unasked_coding) return 0;  // ends the transfer with a write error
    if (size * count > transfer.body_limit - transfer.body.size()) {
      transfer.body_over_limit = true;
      return 0;
    }
    // A length past the cap is not reserved: such a body is refused as it grows.
    std::optional<std::uint64_t> announced = transfer.content_length;
    if (announced && *announced > transfer.body_limit) announced.reset();
    transfer.body.append({reinterpret_cast<const std::uint8_t*>(data), size * count}, announced);
    return size * count;
  } catch (...) {
    return 0;  // out of memory ends the transfer with a write error
  }
}

bool is_redirect_url_failure(CURLcode code) {
  return code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL;
}

}  // namespace

void HttpClient::HandleDeleter::operator()(void* handle) const noexcept {
  curl_easy_cleanup(static_cast<CURL*>(handle));
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  std::string wanted = ascii_lowercase(name);
  for (const auto& [key, value] : headers_) {
    if (ascii_lowercase(key) == wanted) return value;
  }
  return std::nullopt;
}

HttpClient create_http_client() {
  global_init_once();
  HttpClient client;
  for (int attempt = 0; attempt < kSetupAttempts && !client.handle_; ++attempt) {
    client.handle_.reset(curl_easy_init());
  }
  if (!client.handle_) {
    client.setup_error_ =
        fmt::format("the HTTP client could not be set up ({} attempts)", kSetupAttempts);
  }
  return client;
}

HttpRequest http_get(HttpClient& client, std::string url) {
  return HttpRequest(client, std::move(url));
}

void set_basic_auth(HttpRequest& request, std::string_view username, std::string_view password) {
  request.headers_.push_back("Authorization: " + basic_auth_value(username, password));
}

void apply_basic_auth(HttpRequest& request, const std::optional<std::string>& username,
                      const std::optional<std::string>& password) {
  if (username && password && !username->empty() && !password->empty()) {
    set_basic_auth(request, *username, *password);
  }
}

std::expected<HttpResponse, std::string> send_request(HttpRequest request,
                                                      const TransferLimits& limits) {
  if (!request.handle_) return std::unexpected(request.setup_error_);
  auto url = request_url(request.url_);
  if (!url) return std::unexpected(url.error());

  CURL* curl = static_cast<CURL*>(request.handle_);
  curl_easy_reset(curl);
  HeaderList headers;
  for (const std::string& line : request.headers_) {
    if (!headers.append(line)) return std::unexpected(client_error(kBuilderError, *url));
  }
  Transfer transfer;
  transfer.body_limit = limits.max_body_bytes;
  curl_easy_setopt(curl, CURLOPT_URL, url->c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, std::string(BROWSER_USER_AGENT).c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list.get());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_time.count()));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT,
                   static_cast<long>(limits.low_speed_bytes_per_second));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.low_speed_time.count()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  // Only chunked framing is decoded (no Transfer-Encoding: gzip is asked for, and a body of
  // one is refused in on_body), and no content coding (no Accept-Encoding is sent).
  curl_easy_setopt(curl, CURLOPT_TRANSFER_ENCODING, 0L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, nullptr);
  // A proxy tunnel's own response must not count as the server's headers.
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  CURLcode code = curl_easy_perform(curl);

  char* effective = nullptr;
  std::string response_url = *url;
  if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) {
    response_url = serialise_url(effective).value_or(effective);
  }
  if (code == CURLE_TOO_MANY_REDIRECTS) {
    return std::unexpected(client_error(kRedirectError, response_url));
  }
  if (is_redirect_url_failure(code) && transfer.has_location) {
    // A target of a scheme that curl was built without fails before curl moves to it, so
    // that the effective URL is still the one that redirected. The target is named all the
    // same, as for a scheme that curl knows and refuses; one that cannot be parsed is not.
    return std::unexpected(client_error(
        kRedirectError, redirect_target(response_url, transfer.location).value_or(response_url)));
  }
  // A timeout once the request has gone out is the low-speed limit; before, the connect limit.
  long request_bytes = 0;
  curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &request_bytes);
  const bool too_slow = code == CURLE_OPERATION_TIMEDOUT && request_bytes > 0;
  // A connection that ends inside the headers is no response, whatever curl says.
  if (!transfer.final_headers) {
    return std::unexpected(
        client_error(too_slow ? too_slow_phrase(limits) : std::string(kSendError), response_url));
  }
  HttpResponse response;
  response.status_ = transfer.status;
  response.url_ = display_url(response_url);
  response.headers_ = std::move(transfer.headers);
  if (code == CURLE_OK && !transfer.unasked_coding) {
    response.body_ = transfer.body.take();
  } else {
    response.body_error_ = client_error(transfer.body_over_limit ? too_large_phrase(limits)
                                        : too_slow               ? too_slow_phrase(limits)
                                                                 : std::string(kBodyError),
                                        response.url_);
  }
  return response;
}

std::expected<std::vector<std::uint8_t>, std::string> read_body_bytes(HttpResponse& response) {
  if (!response.body_error_.empty()) return std::unexpected(response.body_error_);
  if (response.body_taken_) return std::unexpected(client_error(kBodyError, response.url_));
  response.body_taken_ = true;
  return std::move(response.body_);
}

std::expected<std::string, std::string> read_body_text(HttpResponse& response) {
  std::optional<std::string> content_type = response.header("Content-Type");
  auto bytes = read_body_bytes(response);
  if (!bytes) return std::unexpected(bytes.error());
  return decode_body_text(*bytes, content_type);
}

}  // namespace ambrook
