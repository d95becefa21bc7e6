/*
 * Decodes, encodes and checks UTF-8 under the rules given in the header. decode_utf8_at is the one
 * decoder: decode_utf8_before walks back to a lead byte and calls it, and is_valid_utf8 steps
 * through the text with it. to_valid_utf8 does not decode. It checks byte ranges one byte at a
 * time so it can tell how far a broken sequence reaches. It then copies each whole good sequence
 * and writes U+FFFD through append_utf8 for each broken one.
 */
#include "text/utf8.h"

#include <cstdint>

namespace ambrook::text {

std::optional<DecodedChar> decode_utf8_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return DecodedChar{lead, 1};

  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t minimum = 0;
  // C0 and C1 are left out because every two-byte form they start is overlong; the checks after
  // the loop catch the rest, e.g. E0 80 80 assembles to 0, below the minimum 0x800.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code_point = lead & 0x1Fu, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code_point = lead & 0x0Fu, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code_point = lead & 0x07u, minimum = 0x10000;
  } else {
    return std::nullopt;  // a continuation byte, C0, C1 or F5-FF
  }
  // A sequence cut off by the end of the text gives none rather than reading past it.
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(at + i);
    if ((next & 0xC0u) != 0x80u) return std::nullopt;
    code_point = (code_point << 6) | (next & 0x3Fu);
  }
  if (code_point < minimum || code_point > 0x10FFFF ||
      (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return std::nullopt;
  }
  return DecodedChar{code_point, length};
}

std::optional<DecodedChar> decode_utf8_before(std::string_view text, std::size_t end) {
  // The walk back stops after three continuation bytes, so at most four bytes are tried, and the
  // character found must end exactly at `end`: for "a\xA9" with end 2 the walk stops on 'a', which
  // decodes with length 1, so nothing ends at 2 and the answer is none.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 &&
         (static_cast<unsigned char>(text[start]) & 0xC0u) == 0x80u) {
    --start;
  }
  std::optional<DecodedChar> decoded = decode_utf8_at(text, start);
  if (!decoded || start + decoded->length != end) return std::nullopt;
  return decoded;
}

void append_utf8(std::string& out, char32_t code_point) {
  const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::optional<DecodedChar> decoded = decode_utf8_at(text, at);
    if (!decoded) return false;
    at += decoded->length;
  }
  return true;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto lead = static_cast<std::uint8_t>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      ++i;
      continue;
    }
    // The length of the sequence and the range of its second byte.
    std::size_t length = 0;
    // E0, ED, F0 and F4 narrow only the second byte's range, so overlong forms, surrogates and
    // values above U+10FFFF fail on that byte; later bytes go back to 80-BF.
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
    if (length == 0) {
      append_utf8(out, REPLACEMENT_CHARACTER);
      ++i;
      continue;
    }
    std::size_t seen = 1;
    while (seen < length && i + seen < bytes.size()) {
      auto next = static_cast<std::uint8_t>(bytes[i + seen]);
      if (next < low || next > high) break;
      low = 0x80;
      high = 0xBF;
      ++seen;
    }
    // For E2 82 followed by 'A', seen stops at 2, so one U+FFFD stands for both bytes and 'A' is
    // then read on its own; for E0 80 the 80 fails at once, so E0 and 80 each become a U+FFFD.
    if (seen == length) {
      out.append(bytes.substr(i, length));
    } else {
      append_utf8(out, REPLACEMENT_CHARACTER);  // the maximal subpart, then go on after it
    }
    i += seen;
  }
  return out;
}

}  // namespace ambrook::text
