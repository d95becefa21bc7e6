/*
 * Tests code points for white space and trims it from both ends of UTF-8 text, decoding forward
 * from the start and backward from the end.
 */
#include "text/white_space.h"

#include <optional>

#include "text/utf8.h"

namespace ambrook::text {

bool is_white_space(char32_t code_point) {
  switch (code_point) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return code_point >= 0x2000 && code_point <= 0x200A;
  }
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::optional<DecodedChar> decoded = decode_utf8_at(text, begin);
    if (!decoded || !is_white_space(decoded->code_point)) break;
    begin += decoded->length;
  }
  std::size_t end = text.size();
  // The back loop stops at begin, so all-white-space text gives an empty view; a malformed byte at
  // either end stops trimming there.
  while (end > begin) {
    std::optional<DecodedChar> decoded = decode_utf8_before(text, end);
    if (!decoded || !is_white_space(decoded->code_point)) break;
    end -= decoded->length;
  }
  return text.substr(begin, end - begin);
}

}  // namespace ambrook::text
