/*
 * Builds and classifies addresses. page_url puts a path under the page origin, is_local_page_url
 * tells the origin's own addresses apart, and is_web_url checks for an http or https scheme.
 */
#include "shell/page_origin.h"

#include <algorithm>

namespace ambrook {

std::string page_url(std::string_view path) {
  if (path.starts_with('/')) path.remove_prefix(1);
  std::string url(kPageOrigin);
  url += '/';
  url += path;
  return url;
}

bool is_local_page_url(std::string_view url) {
  if (!url.starts_with(kPageOrigin)) return false;
  std::string_view rest = url.substr(kPageOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_web_url(std::string_view url) {
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  auto is = [&](std::string_view name) {
    return std::ranges::equal(url.substr(0, colon), name, {}, lower);
  };
  return is("http") || is("https");
}

}  // namespace ambrook
