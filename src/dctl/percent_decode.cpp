/*
 * Percent-decodes text into raw bytes, then gives none when those bytes are not valid UTF-8.
 */
#include "dctl/percent_decode.h"

#include "text/percent_decode.h"
#include "text/utf8.h"

namespace ambrook {

std::optional<std::string> percent_decode(std::string_view text) {
  std::string decoded = text::percent_decode_bytes(text);
  if (!text::is_valid_utf8(decoded)) return std::nullopt;
  return decoded;
}

}  // namespace ambrook
