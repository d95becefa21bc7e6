#pragma once

#include <optional>
#include <string>

namespace ambrook {

// The optional user name and password of a network command's request.
struct Credentials {
  std::optional<std::string> username;
  std::optional<std::string> password;
};

}  // namespace ambrook
