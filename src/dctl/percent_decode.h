#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ambrook {

// Decodes every "%" with two hexadecimal digits into its byte; a "%" without
// two digits after it, "+" and every other byte are copied unchanged. None when
// the decoded bytes are not valid UTF-8.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace ambrook
