#include <errno.h>
#include <iconv.h>

#include <memory>
#include <string_view>

#include "net/system_text_decoder.h"
#include "text/utf8.h"

namespace ambrook {
namespace {

using enum TextEncoding;

struct Converter {
  std::string_view iconv_name;
  std::size_t unit;  // bytes skipped past a malformed sequence
  bool single_byte;
};

// glibc's name for each encoding, as close to the standard's tables as glibc has.
Converter converter_for(TextEncoding encoding) {
  switch (encoding) {
    case kIbm866:
      return {"IBM866", 1, true};
    case kIso8859_2:
      return {"ISO-8859-2", 1, true};
    case kIso8859_3:
      return {"ISO-8859-3", 1, true};
    case kIso8859_4:
      return {"ISO-8859-4", 1, true};
    case kIso8859_5:
      return {"ISO-8859-5", 1, true};
    case kIso8859_6:
      return {"ISO-8859-6", 1, true};
    case kIso8859_7:
      return {"ISO-8859-7", 1, true};
    case kIso8859_8:
    case kIso8859_8I:
      return {"ISO-8859-8", 1, true};
    case kIso8859_10:
      return {"ISO-8859-10", 1, true};
    case kIso8859_13:
      return {"ISO-8859-13", 1, true};
    case kIso8859_14:
      return {"ISO-8859-14", 1, true};
    case kIso8859_15:
      return {"ISO-8859-15", 1, true};
    case kIso8859_16:
      return {"ISO-8859-16", 1, true};
    case kKoi8R:
      return {"KOI8-R", 1, true};
    case kKoi8U:
      return {"KOI8-U", 1, true};
    case kMacintosh:
      return {"MACINTOSH", 1, true};
    case kWindows874:
      return {"CP874", 1, true};
    case kWindows1250:
      return {"CP1250", 1, true};
    case kWindows1251:
      return {"CP1251", 1, true};
    case kWindows1252:
      return {"CP1252", 1, true};
    case kWindows1253:
      return {"CP1253", 1, true};
    case kWindows1254:
      return {"CP1254", 1, true};
    case kWindows1255:
      return {"CP1255", 1, true};
    case kWindows1256:
      return {"CP1256", 1, true};
    case kWindows1257:
      return {"CP1257", 1, true};
    case kWindows1258:
      return {"CP1258", 1, true};
    case kXMacCyrillic:
      return {"MAC-CYRILLIC", 1, true};
    case kGbk:
    case kGb18030:
      return {"GB18030", 1, false};
    case kBig5:
      return {"BIG5-HKSCS", 1, false};
    case kEucJp:
      return {"EUC-JP", 1, false};
    case kIso2022Jp:
      return {"ISO-2022-JP", 1, false};
    case kShiftJis:
      return {"WINDOWS-31J", 1, false};
    case kEucKr:
      return {"CP949", 1, false};
    case kUtf16Be:
      return {"UTF-16BE", 2, false};
    case kUtf16Le:
      return {"UTF-16LE", 2, false};
    case kUtf8:
    case kReplacement:
    case kXUserDefined:
      break;
  }
  return {"UTF-8", 1, false};
}

struct IconvCloser {
  void operator()(void* cd) const noexcept { iconv_close(static_cast<iconv_t>(cd)); }
};

// Converts the bytes from the converter's initial state, handing each piece of
// UTF-8 to `put(std::string_view)`.
template <typename Put>
void convert(iconv_t cd, const Converter& converter, std::span<const std::uint8_t> bytes,
             Put&& put) {
  auto put_char = [&](char32_t code_point) {
    std::string encoded;
    text::append_utf8(encoded, code_point);
    put(std::string_view(encoded));
  };
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  std::size_t in_left = bytes.size();
  char buffer[4096];
  // Converts until the input is used up; a null input flushes a stateful converter.
  auto step = [&](char** input, std::size_t* input_left) {
    char* next = buffer;
    std::size_t room = sizeof buffer;
    std::size_t result = iconv(cd, input, input_left, &next, &room);
    int error = result == static_cast<std::size_t>(-1) ? errno : 0;
    put(std::string_view(buffer, static_cast<std::size_t>(next - buffer)));
    return error;
  };
  while (in_left > 0) {
    int error = step(&in, &in_left);
    if (error == 0 || error == E2BIG) continue;
    if (error == EINVAL) {  // an incomplete sequence at the end
      put_char(text::REPLACEMENT_CHARACTER);
      break;
    }
    // A malformed sequence. A single-byte encoding's byte in 0x80-0x9F that
    // glibc leaves unmapped is the C1 control of that value, as in the standard.
    auto byte = static_cast<std::uint8_t>(*in);
    if (converter.single_byte && byte >= 0x80 && byte <= 0x9F) {
      put_char(byte);
    } else {
      put_char(text::REPLACEMENT_CHARACTER);
    }
    std::size_t skip = std::min(converter.unit, in_left);
    in += skip;
    in_left -= skip;
  }
  while (step(nullptr, nullptr) == E2BIG) {
  }
}

}  // namespace

std::string decode_with_system_converter(TextEncoding encoding,
                                         std::span<const std::uint8_t> bytes) {
  Converter converter = converter_for(encoding);
  iconv_t cd = iconv_open("UTF-8", std::string(converter.iconv_name).c_str());
  std::string out;
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter on this system: every non-ASCII byte is unreadable.
    for (std::uint8_t byte : bytes) {
      if (byte < 0x80)
        out += static_cast<char>(byte);
      else
        text::append_utf8(out, text::REPLACEMENT_CHARACTER);
    }
    return out;
  }
  std::unique_ptr<void, IconvCloser> owner(cd);

  // Two passes, the first only counting, so that the text is allocated once at
  // its size: a growing string would hold up to twice that, and three times
  // while it moves.
  std::size_t size = 0;
  convert(cd, converter, bytes, [&](std::string_view piece) { size += piece.size(); });
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  out.reserve(size);
  convert(cd, converter, bytes, [&](std::string_view piece) { out.append(piece); });
  return out;
}

}  // namespace ambrook
