/*
 * Answers requests for the embedded page files. The URL becomes a request path, the path is tried
 * as several asset keys, and the first key that decodes supplies the body. HTML bodies also get
 * fresh nonces in place of the placeholder tokens. When a policy is given, those nonces and the
 * table's digests are merged into a rewritten Content-Security-Policy header.
 */
#include "shell/assets/serve_page_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <random>

#include "shell/assets/mime_type.h"
#include "text/percent_coding.h"
#include "text/utf8.h"

namespace ambrook {
namespace {

// Replaces each occurrence of `token` by a new nonce and returns the nonces used.
std::vector<std::string> replace_placeholders(std::string& text, std::string_view token,
                                              const NonceSource& nonce) {
  std::vector<std::string> nonces;
  // The search resumes just past the inserted nonce, so a nonce is never searched again. Each
  // nonce is the decimal text of the 64-bit number.
  for (std::size_t at = text.find(token); at != std::string::npos;
       at = text.find(token, at + nonces.back().size())) {
    nonces.push_back(fmt::format("{}", nonce()));
    text.replace(at, token.size(), nonces.back());
  }
  return nonces;
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

void add_sources(std::vector<Directive>& directives, std::string_view name,
                 const std::vector<std::string>& sources) {
  // With no sources the policy is left as it was: no directive is created and no 'self' is added.
  if (sources.empty()) return;
  auto directive = std::find_if(directives.begin(), directives.end(),
                                [&](const Directive& d) { return d.name == name; });
  if (directive == directives.end()) {
    directives.push_back({std::string(name), {}});
    directive = directives.end() - 1;
  }
  // 'self' is added once, ahead of the new sources, when the directive lacks it. For example,
  // "script-src 'none'" with nonce 7 becomes "script-src 'none' 'self' 'nonce-7'". A missing
  // directive is appended at the end.
  if (std::find(directive->sources.begin(), directive->sources.end(), "'self'") ==
      directive->sources.end()) {
    directive->sources.emplace_back("'self'");
  }
  directive->sources.insert(directive->sources.end(), sources.begin(), sources.end());
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace

std::uint64_t system_nonce() {
  std::random_device device;
  std::uniform_int_distribution<std::uint64_t> any;
  return any(device);
}

std::string request_path(std::string_view origin, std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view path = url.starts_with(origin) ? url.substr(origin.size()) : std::string_view{};
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = text::to_valid_utf8(text::percent_decode_bytes(path));
  if (decoded.empty()) return "index.html";
  if (decoded.starts_with('/')) decoded.erase(0, 1);
  return decoded;
}

std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // The loop runs while start is at most the size, so the last piece is taken even when it is
  // empty. "docs\./a//b" gives "/docs/a/b", and an empty path gives "/".
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view piece = path.substr(start, end - start);
    if (!piece.empty() && piece != ".") {
      key += '/';
      key += piece;
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::string rewrite_policy(std::string_view policy, const std::vector<std::string>& script_sources,
                           const std::vector<std::string>& style_sources) {
  std::vector<Directive> directives;
  std::size_t start = 0;
  while (start <= policy.size()) {
    std::size_t end = policy.find(';', start);
    if (end == std::string_view::npos) end = policy.size();
    std::string_view piece = trim(policy.substr(start, end - start));
    start = end + 1;
    if (piece.empty()) continue;
    Directive directive;
    std::size_t word_start = 0;
    // Words are split on single spaces only; the first word names the directive and the rest are
    // its sources. Directives keep their order, and add_sources extends the first one with a
    // matching name.
    while (word_start <= piece.size()) {
      std::size_t word_end = piece.find(' ', word_start);
      if (word_end == std::string_view::npos) word_end = piece.size();
      std::string_view word = piece.substr(word_start, word_end - word_start);
      word_start = word_end + 1;
      if (word.empty()) continue;
      if (directive.name.empty()) {
        directive.name = word;
      } else {
        directive.sources.emplace_back(word);
      }
    }
    directives.push_back(std::move(directive));
  }

  add_sources(directives, "script-src", script_sources);
  add_sources(directives, "style-src", style_sources);

  std::string out;
  for (const Directive& directive : directives) {
    if (!out.empty()) out += "; ";
    out += directive.name;
    for (const std::string& source : directive.sources) out += ' ' + source;
  }
  return out;
}

PageResponse serve_page_file(const AssetTable& table, std::string_view origin,
                             std::optional<std::string_view> policy, std::string_view url,
                             const NonceSource& nonce) {
  const std::string path = request_path(origin, url);

  std::string key;
  std::optional<std::vector<std::uint8_t>> bytes;
  // The keys are tried in order: the path itself, the path with ".html", the path as a folder's
  // index, then the root index for any path. So "docs" tries "/docs", "/docs.html" and
  // "/docs/index.html", and the 500 answer comes only when "/index.html" is missing too.
  for (const std::string& candidate :
       {asset_key(path), asset_key(path + ".html"), asset_key(path + "/index.html"),
        std::string("/index.html")}) {
    bytes = table.get(candidate);
    if (bytes) {
      key = candidate;
      break;
    }
  }
  PageResponse response;
  if (!bytes) {
    response.status = 500;
    response.headers = {{"Content-Type", "text/plain"}};
    response.body = bytes_of("asset not found: " + path);
    return response;
  }

  std::optional<std::string> content_security_policy;
  if (key.ends_with(".html")) {
    std::string text =
        text::to_valid_utf8({reinterpret_cast<const char*>(bytes->data()), bytes->size()});
    // Placeholders are replaced even without a policy, and script nonces are drawn before style
    // nonces.
    std::vector<std::string> scripts = replace_placeholders(text, kScriptNoncePlaceholder, nonce);
    std::vector<std::string> styles = replace_placeholders(text, kStyleNoncePlaceholder, nonce);
    if (policy) {
      for (std::string& value : scripts) value = "'nonce-" + value + "'";
      for (std::string& value : styles) value = "'nonce-" + value + "'";
      // Digests come after the nonces and go into the script or the style list by their kind.
      for (const PolicyHash& hash : table.policy_hashes(key)) {
        (hash.kind == PolicyHashKind::script ? scripts : styles).emplace_back(hash.source);
      }
      content_security_policy = rewrite_policy(*policy, scripts, styles);
    }
    *bytes = bytes_of(text);
  }

  // The extension fallback uses the request path, not the key that matched.
  response.headers.emplace_back("Content-Type", page_file_mime_type(*bytes, path));
  if (content_security_policy) {
    response.headers.emplace_back("Content-Security-Policy", std::move(*content_security_policy));
  }
  response.headers.emplace_back("Access-Control-Allow-Origin", origin);
  response.body = std::move(*bytes);
  return response;
}

}  // namespace ambrook
