#include "net/text_decoding.h"

#include "net/system_text_decoder.h"
#include "net/text_encoding.h"
#include "text/utf8.h"

namespace ambrook {

std::string decode_body_text(std::span<const std::uint8_t> body,
                             std::optional<std::string_view> content_type) {
  TextEncoding encoding = TextEncoding::kUtf8;
  if (content_type) {
    if (auto label = charset_of_content_type(*content_type)) {
      encoding = encoding_for_label(*label).value_or(TextEncoding::kUtf8);
    }
  }
  if (auto mark = sniff_byte_order_mark(body)) {
    encoding = mark->encoding;
    body = body.subspan(mark->length);
  }

  switch (encoding) {
    case TextEncoding::kUtf8:
      return text::to_valid_utf8({reinterpret_cast<const char*>(body.data()), body.size()});
    case TextEncoding::kReplacement:
      // The whole body is one error.
      return body.empty() ? std::string() : std::string("\xEF\xBF\xBD");
    case TextEncoding::kXUserDefined: {
      std::string out;
      for (std::uint8_t byte : body) {
        if (byte < 0x80)
          out += static_cast<char>(byte);
        else
          text::append_utf8(out, 0xF780 + (byte - 0x80u));
      }
      return out;
    }
    default:
      return decode_with_system_converter(encoding, body);
  }
}

}  // namespace ambrook
