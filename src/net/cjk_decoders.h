#pragma once

// The multi-byte decoders of the Encoding Standard, written from its algorithms over the index
// tables. Each decodes the whole of `bytes` into `out`: every error becomes one U+FFFD, and a
// byte that the algorithm gives back after an error is decoded again. A sequence cut short by
// the end is one error.

#include <cstdint>
#include <span>

#include "net/utf8_sink.h"

namespace ambrook {

// gb18030, which is also the decoder of gbk.
void decode_gb18030(std::span<const std::uint8_t> bytes, Utf8Sink& out);
void decode_big5(std::span<const std::uint8_t> bytes, Utf8Sink& out);
void decode_euc_jp(std::span<const std::uint8_t> bytes, Utf8Sink& out);
void decode_iso_2022_jp(std::span<const std::uint8_t> bytes, Utf8Sink& out);
void decode_shift_jis(std::span<const std::uint8_t> bytes, Utf8Sink& out);
void decode_euc_kr(std::span<const std::uint8_t> bytes, Utf8Sink& out);

}  // namespace ambrook
