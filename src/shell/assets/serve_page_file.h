#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/assets/asset_table.h"

namespace ambrook {

// Tokens that a page may hold where a fresh nonce belongs (the page files hold neither).
inline constexpr std::string_view kScriptNoncePlaceholder = "__AMBROOK_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__AMBROOK_STYLE_NONCE__";

struct PageResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::vector<std::uint8_t> body;
};

// Gives the 64-bit numbers that become nonces; called once per placeholder in a served page.
using NonceSource = std::function<std::uint64_t()>;

// 8 bytes from the system's random generator.
std::uint64_t system_nonce();

// The answer to a request for `url` under the page origin `origin` (scheme and host, without a
// trailing "/", e.g. "ambrook://localhost"). A URL outside the origin is answered as the page.
// HTML files get the "Content-Security-Policy" header built from `policy` (none when it is
// absent) with the table's digests and the nonces of `nonce`; every answer from the table
// carries "Access-Control-Allow-Origin: <origin>". Pure apart from `nonce`; any thread.
PageResponse serve_page_file(const AssetTable& table, std::string_view origin,
                             std::optional<std::string_view> policy, std::string_view url,
                             const NonceSource& nonce = system_nonce);

// The steps of serve_page_file, exposed for their tests.

// The path P that a request URL names: up to "?" or "#", the origin taken off, one trailing "/"
// removed, percent-decoded (bad UTF-8 becomes U+FFFD), "index.html" when empty, else one leading
// "/" removed.
std::string request_path(std::string_view origin, std::string_view url);

// "/" + the pieces of `path` separated by "/" or "\", without empty and "." pieces.
std::string asset_key(std::string_view path);

// The policy text with the nonces and digests added to "script-src" and "style-src".
std::string rewrite_policy(std::string_view policy, const std::vector<std::string>& script_sources,
                           const std::vector<std::string>& style_sources);

}  // namespace ambrook
