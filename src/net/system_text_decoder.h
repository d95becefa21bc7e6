#pragma once

// The system's converters behind one call: iconv on Linux, the Windows code
// page converters on Windows.

#include <cstdint>
#include <span>
#include <string>

#include "net/text_encoding.h"

namespace ambrook {

// Decodes bytes of a legacy encoding or of UTF-16 (no byte order mark) into
// UTF-8; each malformed sequence becomes U+FFFD. UTF-8, replacement and
// x-user-defined are decoded by the caller, never here. Safe on any thread.
std::string decode_with_system_converter(TextEncoding encoding,
                                         std::span<const std::uint8_t> bytes);

}  // namespace ambrook
