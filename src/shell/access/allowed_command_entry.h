#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ambrook {

// Where a calling page comes from: the program's own page, or a remote address.
struct ExecutionContext {
  bool local = true;
  std::string remote_url_pattern;  // used when !local
};

// One access entry of a built-in command key.
struct AllowedCommandEntry {
  ExecutionContext context;
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  std::optional<std::uint64_t> scope_key;
};

}  // namespace ambrook
