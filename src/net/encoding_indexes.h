#pragma once

// The index tables of the Encoding Standard, generated at build time from the packaged index
// files, and the lookups that its decoders make in them. Every lookup gives 0 for a pointer
// that the index leaves without a code point, and for one outside the index.

#include <cstddef>
#include <cstdint>
#include <span>

#include "net/text_encoding.h"

namespace ambrook::encoding_index {

// The code points of the bytes 0x80-0xFF of a single-byte encoding (0 for a byte without
// one); empty for an encoding that is not single-byte.
std::span<const char16_t> single_byte_upper_half(TextEncoding encoding);

char16_t gb18030(std::size_t pointer);
// The four-byte part of gb18030: the ranges, with U+E7C7 for pointer 7457.
char32_t gb18030_ranges(std::uint32_t pointer);
char32_t big5(std::size_t pointer);
char16_t jis0208(std::size_t pointer);
char16_t jis0212(std::size_t pointer);
char16_t euc_kr(std::size_t pointer);

}  // namespace ambrook::encoding_index
