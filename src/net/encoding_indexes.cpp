/*
 * Serves the encoding index tables to the decoders: the generated arrays are included inside an
 * anonymous namespace, so only the functions here reach them. Fixed-size lookups go through
 * lookup, which bounds the pointer by the array's own length, and each single-byte encoding gets
 * its table as a span. The gb18030 four-byte ranges are searched rather than indexed.
 */
#include "net/encoding_indexes.h"

#include <algorithm>
#include <iterator>

namespace ambrook::encoding_index {
namespace {

#include "net/encoding_index_tables.inc"

// Taking the table as an array reference lets N come from its real size, so a pointer at or past
// the end gives 0 instead of reading beyond it.
template <typename T, std::size_t N>
T lookup(const T (&table)[N], std::size_t pointer) {
  return pointer < N ? table[pointer] : T{0};
}

}  // namespace

std::span<const char16_t> single_byte_upper_half(TextEncoding encoding) {
  using enum TextEncoding;
  switch (encoding) {
    case kIbm866:
      return kIndexIbm866;
    case kIso8859_2:
      return kIndexIso8859_2;
    case kIso8859_3:
      return kIndexIso8859_3;
    case kIso8859_4:
      return kIndexIso8859_4;
    case kIso8859_5:
      return kIndexIso8859_5;
    case kIso8859_6:
      return kIndexIso8859_6;
    case kIso8859_7:
      return kIndexIso8859_7;
    case kIso8859_8:
    case kIso8859_8I:  // the same characters; only the text direction differs
      return kIndexIso8859_8;
    case kIso8859_10:
      return kIndexIso8859_10;
    case kIso8859_13:
      return kIndexIso8859_13;
    case kIso8859_14:
      return kIndexIso8859_14;
    case kIso8859_15:
      return kIndexIso8859_15;
    case kIso8859_16:
      return kIndexIso8859_16;
    case kKoi8R:
      return kIndexKoi8R;
    case kKoi8U:
      return kIndexKoi8U;
    case kMacintosh:
      return kIndexMacintosh;
    case kWindows874:
      return kIndexWindows874;
    case kWindows1250:
      return kIndexWindows1250;
    case kWindows1251:
      return kIndexWindows1251;
    case kWindows1252:
      return kIndexWindows1252;
    case kWindows1253:
      return kIndexWindows1253;
    case kWindows1254:
      return kIndexWindows1254;
    case kWindows1255:
      return kIndexWindows1255;
    case kWindows1256:
      return kIndexWindows1256;
    case kWindows1257:
      return kIndexWindows1257;
    case kWindows1258:
      return kIndexWindows1258;
    case kXMacCyrillic:
      return kIndexXMacCyrillic;
    default:
      // Any encoding not listed gets an empty span.
      return {};
  }
}

char16_t gb18030(std::size_t pointer) { return lookup(kIndexGb18030, pointer); }

char32_t gb18030_ranges(std::uint32_t pointer) {
  // These pointers lie outside every range and give 0 before any search.
  if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return 0;
  if (pointer == 7457) return 0xE7C7;
  // The last range that starts at or before the pointer; the first starts at 0.
  const Gb18030Range* range =
      std::upper_bound(std::begin(kIndexGb18030Ranges), std::end(kIndexGb18030Ranges), pointer,
                       [](std::uint32_t p, const Gb18030Range& r) { return p < r.pointer; });
  // upper_bound gives the first range starting past the pointer, so the one before it is never
  // before the array's start, since the first range starts at 0 and pointers are unsigned. A
  // pointer P in a range starting at S gives that range's code point plus P - S.
  --range;
  return range->code_point + (pointer - range->pointer);
}

char32_t big5(std::size_t pointer) { return lookup(kIndexBig5, pointer); }
char16_t jis0208(std::size_t pointer) { return lookup(kIndexJis0208, pointer); }
char16_t jis0212(std::size_t pointer) { return lookup(kIndexJis0212, pointer); }
char16_t euc_kr(std::size_t pointer) { return lookup(kIndexEucKr, pointer); }

}  // namespace ambrook::encoding_index
