/*
 * Turns the bytes of six multi-byte encodings into UTF-8 through a Utf8Sink, each decoder walking
 * the span with an index i and handing every character or error to the sink. Each pass first
 * copies a whole ASCII run with copy_ascii, then handles the byte after it. Pointers computed from
 * lead and trail bytes go to the encoding_index lookups, where 0 means no character and becomes an
 * error. Big5, Shift_JIS and EUC-KR share the lead-and-trail loop of decode_double_byte; the
 * others have loops of their own.
 */
#include "net/cjk_decoders.h"

#include <cstddef>
#include <optional>

#include "net/encoding_indexes.h"

namespace ambrook {
namespace {

bool in_range(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
  return byte >= low && byte <= high;
}

bool is_ascii(std::uint8_t byte) { return byte < 0x80; }

// Copies the ASCII run at `at`; the position after it.
std::size_t copy_ascii(std::span<const std::uint8_t> bytes, std::size_t at, Utf8Sink& out) {
  std::size_t run = ascii_run_length(bytes.data(), at, bytes.size());
  out.ascii_run(bytes.data() + at, run);
  return at + run;
}

// The decoders' common shape: a lead byte and one trail byte. `pair(lead, trail)` puts the
// character of a pair that has one and says whether it did; otherwise the pair is an error,
// and an ASCII trail byte is decoded again. `single(byte)` decodes a byte that is no lead.
template <typename IsLead, typename Single, typename Pair>
void decode_double_byte(std::span<const std::uint8_t> bytes, Utf8Sink& out, IsLead is_lead,
                        Single single, Pair pair) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Gives back i itself when the byte at i is not ASCII, so progress then comes from the
    // branches below, each of which moves i by at least one.
    i = copy_ascii(bytes, i, out);
    if (i == bytes.size()) break;
    std::uint8_t lead = bytes[i];
    if (!is_lead(lead)) {
      single(lead);
      ++i;
    } else if (i + 1 == bytes.size()) {
      out.error();
      ++i;
    } else if (std::uint8_t trail = bytes[i + 1]; pair(lead, trail)) {
      i += 2;
    } else {
      out.error();
      // An ASCII trail is given back: only the lead is taken, and the trail is read again on the
      // next pass.
      i += is_ascii(trail) ? 1 : 2;
    }
  }
}

}  // namespace

void decode_gb18030(std::span<const std::uint8_t> bytes, Utf8Sink& out) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    i = copy_ascii(bytes, i, out);
    if (i == n) break;
    const std::uint8_t first = bytes[i];
    // A lone 0x80 is one character of its own, not a lead.
    if (first == 0x80) {
      out.code_point(0x20AC);
      ++i;
      continue;
    }
    if (first == 0xFF) {
      out.error();
      ++i;
      continue;
    }
    if (i + 1 == n) {  // cut short
      out.error();
      break;
    }
    const std::uint8_t second = bytes[i + 1];
    if (in_range(second, 0x30, 0x39)) {
      // Four bytes: 81-FE 30-39 81-FE 30-39. A bad third or fourth byte gives back all but
      // the first.
      if (i + 2 == n || (in_range(bytes[i + 2], 0x81, 0xFE) && i + 3 == n)) {
        // Reached with only two bytes left, or with a valid third byte as the last one.
        out.error();
        break;
      }
      const std::uint8_t third = bytes[i + 2];
      // bytes[i + 3] is read only when the third byte is in range, and the check above has then
      // proved that a fourth byte exists.
      if (!in_range(third, 0x81, 0xFE) || !in_range(bytes[i + 3], 0x30, 0x39)) {
        out.error();
        ++i;
        continue;
      }
      // Example: 81 30 81 30 gives pointer 0, and 81 31 81 30 gives 1260, as each step of the
      // second byte spans 126 × 10 pointers.
      const std::uint32_t pointer = (first - 0x81u) * (10 * 126 * 10) +
                                    (second - 0x30u) * (10 * 126) + (third - 0x81u) * 10 +
                                    (bytes[i + 3] - 0x30u);
      if (char32_t c = encoding_index::gb18030_ranges(pointer)) {
        out.code_point(c);
      } else {
        out.error();
      }
      // A pointer without a character is still one error over all four bytes.
      i += 4;
      continue;
    }
    char16_t c = 0;
    if (in_range(second, 0x40, 0x7E) || in_range(second, 0x80, 0xFE)) {
      // Trails 0x40-0x7E give 0-62 and 0x80-0xFE give 63-189, skipping 0x7F: 81 80 is pointer 63,
      // and each lead spans 190 pointers.
      const unsigned offset = second < 0x7F ? 0x40 : 0x41;
      c = encoding_index::gb18030((first - 0x81u) * 190 + (second - offset));
    }
    if (c != 0) {
      out.code_point(c);
      i += 2;
    } else {
      out.error();
      i += is_ascii(second) ? 1 : 2;
    }
  }
}

void decode_big5(std::span<const std::uint8_t> bytes, Utf8Sink& out) {
  decode_double_byte(
      bytes, out, [](std::uint8_t byte) { return in_range(byte, 0x81, 0xFE); },
      [&](std::uint8_t) { out.error(); },
      [&](std::uint8_t lead, std::uint8_t trail) {
        if (!in_range(trail, 0x40, 0x7E) && !in_range(trail, 0xA1, 0xFE)) return false;
        // Trails 0x40-0x7E give 0-62 and 0xA1-0xFE give 63-156, 157 per lead: 81 A1 is pointer 63.
        const unsigned offset = trail < 0x7F ? 0x40 : 0x62;
        const std::size_t pointer = (lead - 0x81u) * 157 + (trail - offset);
        // Four pointers stand for a letter and a combining mark.
        switch (pointer) {
          case 1133:
            out.code_point(0x00CA), out.code_point(0x0304);
            return true;
          case 1135:
            out.code_point(0x00CA), out.code_point(0x030C);
            return true;
          case 1164:
            out.code_point(0x00EA), out.code_point(0x0304);
            return true;
          case 1166:
            out.code_point(0x00EA), out.code_point(0x030C);
            return true;
          default:
            break;
        }
        char32_t c = encoding_index::big5(pointer);
        if (c != 0) out.code_point(c);
        return c != 0;
      });
}

void decode_euc_jp(std::span<const std::uint8_t> bytes, Utf8Sink& out) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    i = copy_ascii(bytes, i, out);
    if (i == n) break;
    const std::uint8_t lead = bytes[i];
    // Only 0x8E, 0x8F and 0xA1-0xFE start a sequence; any other non-ASCII byte is a one-byte
    // error.
    if (lead != 0x8E && lead != 0x8F && !in_range(lead, 0xA1, 0xFE)) {
      out.error();
      ++i;
      continue;
    }
    if (i + 1 == n) {
      out.error();
      break;
    }
    std::uint8_t trail = bytes[i + 1];
    if (lead == 0x8E && in_range(trail, 0xA1, 0xDF)) {  // half-width katakana
      out.code_point(0xFF61 - 0xA1 + trail);
      i += 2;
      continue;
    }
    bool jis0212 = false;
    std::uint8_t row = lead;
    if (lead == 0x8F && in_range(trail, 0xA1, 0xFE)) {  // JIS X 0212: three bytes
      if (i + 2 == n) {
        out.error();
        break;
      }
      jis0212 = true;
      row = trail;
      trail = bytes[i + 2];
      // The extra byte is counted here, so the shared i += 2 below takes all three, and on error
      // an ASCII third byte is given back while the first two are taken.
      ++i;
    }
    char16_t c = 0;
    // A 0x8E or 0x8F whose second byte missed its range arrives with row below 0xA1, so c stays 0
    // and the pair is an error.
    if (in_range(row, 0xA1, 0xFE) && in_range(trail, 0xA1, 0xFE)) {
      const std::size_t pointer = (row - 0xA1u) * 94 + (trail - 0xA1u);
      c = jis0212 ? encoding_index::jis0212(pointer) : encoding_index::jis0208(pointer);
    }
    if (c != 0) {
      out.code_point(c);
      i += 2;
    } else {
      out.error();
      i += is_ascii(trail) ? 1 : 2;
    }
  }
}

void decode_iso_2022_jp(std::span<const std::uint8_t> bytes, Utf8Sink& out) {
  // The first four states read characters, kTrailByte waits for the second byte of a pair, and the
  // two escape states read an ESC sequence. output_state is the reading state the last accepted
  // escape chose, returned to after a bad escape.
  enum class State { kAscii, kRoman, kKatakana, kLeadByte, kTrailByte, kEscapeStart, kEscape };
  State state = State::kAscii;
  State output_state = State::kAscii;
  std::uint8_t lead = 0;
  bool output_flag = false;  // an escape sequence came last
  constexpr int kEnd = -1;

  // Each step looks at the byte at i, or at the end, and takes it (++i) or gives it back. The
  // end is given back too, until a state that finishes there.
  std::size_t i = 0;
  while (true) {
    const int byte = i < bytes.size() ? bytes[i] : kEnd;
    switch (state) {
      case State::kAscii:
      case State::kRoman:
      case State::kKatakana:
      case State::kLeadByte:
        // Only these four states finish at the end; the others handle kEnd and loop again.
        if (byte == kEnd) return;
        ++i;
        if (byte == 0x1B) {
          state = State::kEscapeStart;
          break;
        }
        output_flag = false;
        if (state == State::kKatakana) {
          // 0x21-0x5F map in order onto U+FF61-U+FF9F.
          if (byte >= 0x21 && byte <= 0x5F) {
            out.code_point(static_cast<char32_t>(0xFF61 - 0x21 + byte));
          } else {
            out.error();
          }
        } else if (state == State::kLeadByte) {
          if (byte >= 0x21 && byte <= 0x7E) {
            lead = static_cast<std::uint8_t>(byte);
            state = State::kTrailByte;
          } else {
            out.error();
          }
        } else if (byte > 0x7F || byte == 0x0E || byte == 0x0F) {
          out.error();
        } else if (state == State::kRoman && byte == 0x5C) {
          out.code_point(0x00A5);
        } else if (state == State::kRoman && byte == 0x7E) {
          out.code_point(0x203E);
        } else {
          out.ascii(static_cast<std::uint8_t>(byte));
        }
        break;
      case State::kTrailByte:
        // ESC in place of a trail byte is an error and is then read as the start of an escape.
        if (byte == 0x1B) {
          state = State::kEscapeStart;
          out.error();
          ++i;
          break;
        }
        // Set before the end check, so at the end the next pass returns after this one error.
        state = State::kLeadByte;
        if (byte == kEnd) {
          out.error();
          break;
        }
        ++i;
        if (char16_t c = byte >= 0x21 && byte <= 0x7E
                             ? encoding_index::jis0208((lead - 0x21u) * 94 + (byte - 0x21u))
                             : 0) {
          out.code_point(c);
        } else {
          out.error();
        }
        break;
      case State::kEscapeStart:
        // 0x24 and 0x28 are the only second bytes of a known escape; they are kept in `lead` for
        // the third.
        if (byte == 0x24 || byte == 0x28) {
          lead = static_cast<std::uint8_t>(byte);
          state = State::kEscape;
          ++i;
        } else {
          // The byte is not taken, so it is read again in the output state after one error for the
          // ESC.
          output_flag = false;
          state = output_state;
          out.error();
        }
        break;
      case State::kEscape: {
        std::optional<State> next;
        if (lead == 0x28 && byte == 0x42) next = State::kAscii;
        if (lead == 0x28 && byte == 0x4A) next = State::kRoman;
        if (lead == 0x28 && byte == 0x49) next = State::kKatakana;
        if (lead == 0x24 && (byte == 0x40 || byte == 0x42)) next = State::kLeadByte;
        if (next) {
          state = output_state = *next;
          if (output_flag) out.error();  // two escape sequences in a row
          output_flag = true;
          ++i;
        } else {
          // The escape's second byte and this one are decoded again, in the output state.
          output_flag = false;
          state = output_state;
          out.error();
          // kEscape never took the current byte, so one step back reaches the escape's second
          // byte.
          --i;
        }
        break;
      }
    }
  }
}

void decode_shift_jis(std::span<const std::uint8_t> bytes, Utf8Sink& out) {
  decode_double_byte(
      bytes, out,
      [](std::uint8_t byte) { return in_range(byte, 0x81, 0x9F) || in_range(byte, 0xE0, 0xFC); },
      [&](std::uint8_t byte) {
        if (byte == 0x80) {
          out.code_point(0x80);
        } else if (in_range(byte, 0xA1, 0xDF)) {
          // 0xA1-0xDF map in order onto U+FF61-U+FF9F, as the 0x8E pairs of EUC-JP do.
          out.code_point(0xFF61 - 0xA1 + byte);
        } else {
          out.error();
        }
      },
      [&](std::uint8_t lead, std::uint8_t trail) {
        if (!in_range(trail, 0x40, 0x7E) && !in_range(trail, 0x80, 0xFC)) return false;
        const unsigned offset = trail < 0x7F ? 0x40 : 0x41;
        // Leads 0x81-0x9F give rows 0-30 and 0xE0-0xFC rows 31-59; trails give 0-187 around 0x7F,
        // so 188 per row: E0 40 is pointer 5828.
        const unsigned lead_offset = lead < 0xA0 ? 0x81 : 0xC1;
        const std::size_t pointer = (lead - lead_offset) * 188 + (trail - offset);
        // Pointers 8836-10715 are the user-defined area, in private use.
        if (pointer >= 8836 && pointer <= 10715) {
          // Pointer 8836 becomes U+E000 and 10715 becomes U+E757.
          out.code_point(static_cast<char32_t>(0xE000 - 8836 + pointer));
          return true;
        }
        char16_t c = encoding_index::jis0208(pointer);
        if (c != 0) out.code_point(c);
        return c != 0;
      });
}

void decode_euc_kr(std::span<const std::uint8_t> bytes, Utf8Sink& out) {
  decode_double_byte(
      bytes, out, [](std::uint8_t byte) { return in_range(byte, 0x81, 0xFE); },
      [&](std::uint8_t) { out.error(); },
      [&](std::uint8_t lead, std::uint8_t trail) {
        // Trails 0x41-0xFE give 0-189, so 190 per lead: 81 41 is pointer 0 and 82 41 is 190.
        if (!in_range(trail, 0x41, 0xFE)) return false;
        char16_t c = encoding_index::euc_kr((lead - 0x81u) * 190 + (trail - 0x41u));
        if (c != 0) out.code_point(c);
        return c != 0;
      });
}

}  // namespace ambrook
