/*
 * Encodes Unicode scalar values as UTF-8 and turns raw bytes into valid UTF-8 text. decode_utf8
 * copies ASCII bytes one at a time. For each multi-byte sequence it checks the lead byte and its
 * continuation bytes, then copies a complete valid sequence unchanged. A malformed sequence
 * becomes one U+FFFD, written through append_utf8, and decoding resumes at the byte that broke it.
 */
#include "net/unicode_text.h"

namespace ambrook {

void append_utf8(std::string& out, char32_t code_point) {
  auto put = [&out](std::uint32_t byte) { out += static_cast<char>(byte); };
  std::uint32_t c = code_point;
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | c >> 6);
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | c >> 12);
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | c >> 18);
    put(0x80 | (c >> 12 & 0x3F));
    put(0x80 | (c >> 6 & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

std::string decode_utf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The length of the sequence and the range of its second byte.
    std::size_t length = 0;
    // The narrowed bounds apply only to the second byte. Lead E0 needs A0..BF, which excludes
    // overlong forms. ED needs 80..9F, which excludes surrogates. F0 needs 90..BF, and F4 needs
    // 80..8F, which caps values at U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    }
    // Bytes 80..C1 and F5..FF cannot start a sequence, so each one alone becomes one U+FFFD.
    if (length == 0) {
      append_utf8(out, REPLACEMENT_CHARACTER);
      ++i;
      continue;
    }
    std::size_t seen = 1;
    // For E2 82 41, the loop stops at 41 with seen 2. One U+FFFD covers E2 82, and 41 is then read
    // as ASCII. A sequence cut off by the end of the input ends the same way.
    while (seen < length && i + seen < bytes.size()) {
      std::uint8_t next = bytes[i + seen];
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
      ++seen;
    }
    if (seen == length) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), length);
    } else {
      append_utf8(out, REPLACEMENT_CHARACTER);  // the maximal subpart, then go on after it
    }
    i += seen;
  }
  return out;
}

}  // namespace ambrook
