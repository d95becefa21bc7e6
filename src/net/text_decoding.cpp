#include "net/text_decoding.h"

#include <array>

#include "net/cjk_decoders.h"
#include "net/encoding_indexes.h"
#include "net/utf8_sink.h"
#include "text/utf8.h"

namespace ambrook {
namespace {

using enum TextEncoding;

// A single-byte encoding: ASCII as it is, the upper half from the index.
void decode_single_byte(std::span<const char16_t> upper_half, std::span<const std::uint8_t> bytes,
                        Utf8Sink& out) {
  std::array<char32_t, 128> upper{};
  for (std::size_t i = 0; i < upper.size(); ++i) {
    upper[i] = upper_half[i] != 0 ? upper_half[i] : text::REPLACEMENT_CHARACTER;
  }
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t run = ascii_run_length(bytes.data(), i, bytes.size());
    out.ascii_run(bytes.data() + i, run);
    i += run;
    for (; i < bytes.size() && bytes[i] >= 0x80; ++i) out.code_point(upper[bytes[i] - 0x80]);
  }
}

void decode_x_user_defined(std::span<const std::uint8_t> bytes, Utf8Sink& out) {
  for (std::uint8_t byte : bytes) {
    if (byte < 0x80) {
      out.ascii(byte);
    } else {
      out.code_point(0xF780 + (byte - 0x80u));
    }
  }
}

// UTF-16: a lone surrogate is an error and the unit after it is read again; a cut unit at the
// end, with a high surrogate right before it, is one error.
void decode_utf16(std::span<const std::uint8_t> bytes, bool big_endian, Utf8Sink& out) {
  const auto unit_at = [&](std::size_t at) -> char16_t {
    unsigned first = bytes[at], second = bytes[at + 1];
    return static_cast<char16_t>(big_endian ? first << 8 | second : second << 8 | first);
  };
  const std::size_t units = bytes.size() / 2;
  std::size_t u = 0;
  while (u < units) {
    char16_t unit = unit_at(2 * u);
    ++u;
    if (unit < 0xD800 || unit > 0xDFFF) {
      out.code_point(unit);
    } else if (unit >= 0xDC00) {
      out.error();
    } else if (u < units) {
      char16_t next = unit_at(2 * u);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        out.code_point(0x10000 + ((unit - 0xD800u) << 10) + (next - 0xDC00u));
        ++u;
      } else {
        out.error();
      }
    } else if (bytes.size() % 2 == 0) {
      out.error();  // a high surrogate at the end
    } else {
      break;  // the high surrogate and the odd byte after it: one error, below
    }
  }
  if (bytes.size() % 2 != 0) out.error();
}

void decode_into(TextEncoding encoding, std::span<const std::uint8_t> bytes, Utf8Sink& out) {
  switch (encoding) {
    case kGbk:
    case kGb18030:
      return decode_gb18030(bytes, out);
    case kBig5:
      return decode_big5(bytes, out);
    case kEucJp:
      return decode_euc_jp(bytes, out);
    case kIso2022Jp:
      return decode_iso_2022_jp(bytes, out);
    case kShiftJis:
      return decode_shift_jis(bytes, out);
    case kEucKr:
      return decode_euc_kr(bytes, out);
    case kUtf16Be:
    case kUtf16Le:
      return decode_utf16(bytes, encoding == kUtf16Be, out);
    case kXUserDefined:
      return decode_x_user_defined(bytes, out);
    case kReplacement:
      if (!bytes.empty()) out.error();  // the whole body is one error
      return;
    default:
      return decode_single_byte(encoding_index::single_byte_upper_half(encoding), bytes, out);
  }
}

}  // namespace

std::string decode_text(TextEncoding encoding, std::span<const std::uint8_t> bytes) {
  if (encoding == kUtf8) {
    return text::to_valid_utf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  }
  Utf8Sink counter;
  decode_into(encoding, bytes, counter);
  std::string out;
  // The size that the operation is given is the capacity in GCC 12's library, not always the
  // size asked for.
  out.resize_and_overwrite(counter.size(), [&](char* buffer, std::size_t) {
    Utf8Sink writer(buffer);
    decode_into(encoding, bytes, writer);
    return writer.size();
  });
  return out;
}

std::string decode_body_text(std::span<const std::uint8_t> body,
                             std::optional<std::string_view> content_type) {
  TextEncoding encoding = kUtf8;
  if (content_type) {
    if (auto label = charset_of_content_type(*content_type)) {
      encoding = encoding_for_label(*label).value_or(kUtf8);
    }
  }
  if (auto mark = sniff_byte_order_mark(body)) {
    encoding = mark->encoding;
    body = body.subspan(mark->length);
  }
  return decode_text(encoding, body);
}

}  // namespace ambrook
