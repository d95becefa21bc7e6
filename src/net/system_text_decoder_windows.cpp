#include <windows.h>

#include <array>
#include <climits>
#include <string>
#include <string_view>

#include "net/system_text_decoder.h"
#include "text/utf8.h"

namespace ambrook {
namespace {

using enum TextEncoding;

static_assert(sizeof(wchar_t) == 2, "Windows wide characters are UTF-16 code units");

enum class Form {
  kNone,        // Windows has no code page for it
  kSingleByte,  // one byte, one character
  kMultiByte,   // one to MaxCharSize bytes a character
  kStateful,    // escape sequences switch the character sets
  kUtf16,       // no code page: Windows's own wide characters
};

struct CodePages {
  Form form;
  UINT code_page = 0;
  UINT alternative = 0;  // taken when the system lacks code_page
};

// The Windows code page of each encoding, as close to the standard's tables as Windows has.
CodePages code_pages_for(TextEncoding encoding) {
  using Form::kMultiByte, Form::kSingleByte, Form::kStateful;
  switch (encoding) {
    case kIbm866:
      return {kSingleByte, 866};
    case kIso8859_2:
      return {kSingleByte, 28592};
    case kIso8859_3:
      return {kSingleByte, 28593};
    case kIso8859_4:
      return {kSingleByte, 28594};
    case kIso8859_5:
      return {kSingleByte, 28595};
    case kIso8859_6:
      return {kSingleByte, 28596};
    case kIso8859_7:
      return {kSingleByte, 28597};
    case kIso8859_8:
    case kIso8859_8I:  // the same characters; only the text direction differs
      return {kSingleByte, 28598};
    case kIso8859_13:
      return {kSingleByte, 28603};
    case kIso8859_15:
      return {kSingleByte, 28605};
    case kKoi8R:
      return {kSingleByte, 20866};
    case kKoi8U:
      return {kSingleByte, 21866};
    case kMacintosh:
      return {kSingleByte, 10000};
    case kWindows874:
      return {kSingleByte, 874};
    case kWindows1250:
      return {kSingleByte, 1250};
    case kWindows1251:
      return {kSingleByte, 1251};
    case kWindows1252:
      return {kSingleByte, 1252};
    case kWindows1253:
      return {kSingleByte, 1253};
    case kWindows1254:
      return {kSingleByte, 1254};
    case kWindows1255:
      return {kSingleByte, 1255};
    case kWindows1256:
      return {kSingleByte, 1256};
    case kWindows1257:
      return {kSingleByte, 1257};
    case kWindows1258:
      return {kSingleByte, 1258};
    case kXMacCyrillic:  // the standard's table is the Ukrainian one
      return {kSingleByte, 10017};
    case kGbk:  // decoded as GB18030 by the standard; GBK is its two-byte part
    case kGb18030:
      return {kMultiByte, 54936, 936};
    case kBig5:
      return {kMultiByte, 950};
    case kEucJp:
      return {kMultiByte, 20932};
    case kShiftJis:
      return {kMultiByte, 932};
    case kEucKr:
      return {kMultiByte, 949};
    case kIso2022Jp:
      return {kStateful, 50220};
    case kUtf16Be:
    case kUtf16Le:
      return {Form::kUtf16};
    case kIso8859_10:
    case kIso8859_14:
    case kIso8859_16:
    case kUtf8:
    case kReplacement:
    case kXUserDefined:
      break;
  }
  return {Form::kNone};
}

bool is_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool is_high_surrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Appends UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
void append_utf16(std::string& out, std::wstring_view units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    wchar_t unit = units[i];
    if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      char32_t high = unit - 0xD800u, low = units[++i] - 0xDC00u;
      text::append_utf8(out, 0x10000 + (high << 10) + low);
    } else if (is_surrogate(unit)) {
      text::append_utf8(out, text::REPLACEMENT_CHARACTER);
    } else {
      text::append_utf8(out, unit);
    }
  }
}

std::string decode_utf16(std::span<const std::uint8_t> bytes, bool big_endian) {
  std::wstring units(bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    unsigned first = bytes[2 * i], second = bytes[2 * i + 1];
    units[i] = static_cast<wchar_t>(big_endian ? first << 8 | second : second << 8 | first);
  }
  std::string out;
  if (bytes.size() % 2 == 0) {
    append_utf16(out, units);
    return out;
  }
  // A last odd byte is one error, together with a high surrogate right before it.
  std::wstring_view whole(units);
  if (!whole.empty() && is_high_surrogate(whole.back())) whole.remove_suffix(1);
  append_utf16(out, whole);
  text::append_utf8(out, text::REPLACEMENT_CHARACTER);
  return out;
}

// Converts bytes that form whole characters of the code page; false when any is malformed.
bool append_converted(std::string& out, UINT code_page, DWORD flags,
                      std::span<const std::uint8_t> bytes) {
  if (bytes.size() > INT_MAX) return false;
  const char* in = reinterpret_cast<const char*>(bytes.data());
  int in_size = static_cast<int>(bytes.size());
  int size = MultiByteToWideChar(code_page, flags, in, in_size, nullptr, 0);
  if (size <= 0) return false;
  std::wstring units(static_cast<std::size_t>(size), L'\0');
  if (MultiByteToWideChar(code_page, flags, in, in_size, units.data(), size) != size) return false;
  append_utf16(out, units);
  return true;
}

// The standard's single-byte encodings keep ASCII as it is; the upper half comes from the
// code page. A byte the page leaves unmapped is an error, except that one in 0x80-0x9F is the
// C1 control of that value. Windows fills the holes of some pages with private-use characters,
// which the standard leaves unmapped; U+F8FF is a real character of the Macintosh page.
std::string decode_single_byte(UINT code_page, std::span<const std::uint8_t> bytes) {
  std::array<char32_t, 128> upper{};
  for (std::size_t i = 0; i < upper.size(); ++i) {
    char byte = static_cast<char>(0x80 + i);
    wchar_t unit = 0;
    if (MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &byte, 1, &unit, 1) == 1 &&
        !is_surrogate(unit) && !(unit >= 0xE000 && unit < 0xF8FF)) {
      upper[i] = unit;
    } else if (i < 0x20) {
      upper[i] = static_cast<char32_t>(0x80 + i);
    } else {
      upper[i] = text::REPLACEMENT_CHARACTER;
    }
  }
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t byte : bytes) {
    if (byte < 0x80)
      out += static_cast<char>(byte);
    else
      text::append_utf8(out, upper[byte - 0x80]);
  }
  return out;
}

// Whether the bytes left at the end can begin a character that was cut short.
bool begins_cut_character(UINT code_page, std::span<const std::uint8_t> rest) {
  if (code_page == 54936) {  // two bytes, or four: 81-FE 30-39 81-FE 30-39
    if (rest[0] < 0x81 || rest[0] > 0xFE) return false;
    if (rest.size() >= 2 && (rest[1] < 0x30 || rest[1] > 0x39)) return false;
    return rest.size() < 3 || (rest[2] >= 0x81 && rest[2] <= 0xFE);
  }
  return rest.size() == 1 && IsDBCSLeadByteEx(code_page, rest[0]);
}

// Each malformed sequence becomes U+FFFD and decoding goes on at its next byte; a character cut
// short at the end is one U+FFFD. Windows tells only whether a whole conversion succeeded, so
// after a failed one the bytes are taken one character at a time, the shortest that converts.
std::string decode_multi_byte(UINT code_page, std::span<const std::uint8_t> bytes) {
  std::string out;
  if (append_converted(out, code_page, MB_ERR_INVALID_CHARS, bytes)) return out;
  CPINFO info;
  std::size_t longest = GetCPInfo(code_page, &info) ? info.MaxCharSize : 2;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes[at] < 0x80) {
      out += static_cast<char>(bytes[at++]);
      continue;
    }
    std::size_t length = 1;
    while (length <= longest && at + length <= bytes.size() &&
           !append_converted(out, code_page, MB_ERR_INVALID_CHARS, bytes.subspan(at, length))) {
      ++length;
    }
    if (length <= longest && at + length <= bytes.size()) {
      at += length;
      continue;
    }
    text::append_utf8(out, text::REPLACEMENT_CHARACTER);
    std::span<const std::uint8_t> rest = bytes.subspan(at);
    if (rest.size() < longest && begins_cut_character(code_page, rest)) break;
    ++at;
  }
  return out;
}

// Windows converts these only whole and puts its own substitute for what it cannot read.
std::string decode_stateful(UINT code_page, std::span<const std::uint8_t> bytes) {
  std::string out;
  if (!bytes.empty() && !append_converted(out, code_page, 0, bytes)) {
    text::append_utf8(out, text::REPLACEMENT_CHARACTER);
  }
  return out;
}

}  // namespace

std::string decode_with_system_converter(TextEncoding encoding,
                                         std::span<const std::uint8_t> bytes) {
  CodePages pages = code_pages_for(encoding);
  UINT code_page = pages.code_page;
  if (code_page != 0 && !IsValidCodePage(code_page)) code_page = pages.alternative;
  if (code_page != 0 && !IsValidCodePage(code_page)) code_page = 0;

  switch (pages.form) {
    case Form::kUtf16:
      return decode_utf16(bytes, encoding == kUtf16Be);
    case Form::kSingleByte:
      if (code_page != 0) return decode_single_byte(code_page, bytes);
      break;
    case Form::kMultiByte:
      if (code_page != 0) return decode_multi_byte(code_page, bytes);
      break;
    case Form::kStateful:
      if (code_page != 0) return decode_stateful(code_page, bytes);
      break;
    case Form::kNone:
      break;
  }
  // No code page on this system: read as a label that names no encoding is, as UTF-8.
  return text::to_valid_utf8({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

}  // namespace ambrook
