#pragma once

// The encodings of the WHATWG Encoding Standard and how a response names one.
// Pure text work.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ambrook {

enum class TextEncoding {
  kUtf8,
  kIbm866,
  kIso8859_2,
  kIso8859_3,
  kIso8859_4,
  kIso8859_5,
  kIso8859_6,
  kIso8859_7,
  kIso8859_8,
  kIso8859_8I,
  kIso8859_10,
  kIso8859_13,
  kIso8859_14,
  kIso8859_15,
  kIso8859_16,
  kKoi8R,
  kKoi8U,
  kMacintosh,
  kWindows874,
  kWindows1250,
  kWindows1251,
  kWindows1252,
  kWindows1253,
  kWindows1254,
  kWindows1255,
  kWindows1256,
  kWindows1257,
  kWindows1258,
  kXMacCyrillic,
  kGbk,
  kGb18030,
  kBig5,
  kEucJp,
  kIso2022Jp,
  kShiftJis,
  kEucKr,
  kReplacement,
  kUtf16Be,
  kUtf16Le,
  kXUserDefined,
};

// The encoding a label names (ASCII whitespace around it ignored, ASCII case
// ignored); none for a label the standard does not list.
std::optional<TextEncoding> encoding_for_label(std::string_view label);

// Every label of the standard's encodings table, in lower case.
std::vector<std::string_view> encoding_labels();

// The charset parameter of a Content-Type value that has only visible ASCII and
// tabs and parses as a MIME type; none otherwise.
std::optional<std::string> charset_of_content_type(std::string_view content_type);

// A byte order mark at the start of a body: the encoding it selects and its length.
struct ByteOrderMark {
  TextEncoding encoding;
  std::size_t length;
};
std::optional<ByteOrderMark> sniff_byte_order_mark(std::span<const std::uint8_t> bytes);

}  // namespace ambrook
