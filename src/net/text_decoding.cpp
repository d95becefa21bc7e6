#include "net/text_decoding.h"

#include "net/unicode_text.h"

namespace ambrook {

std::string decode_body_text(std::span<const std::uint8_t> body,
                             std::optional<std::string_view> content_type) {
  (void)content_type;
  if (body.size() >= 3 && body[0] == 0xEF && body[1] == 0xBB && body[2] == 0xBF) {
    body = body.subspan(3);
  }
  return decode_utf8(body);
}

}  // namespace ambrook
