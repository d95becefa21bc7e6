#include "shell/page_origin.h"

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

}  // namespace ambrook
