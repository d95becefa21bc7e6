// A response body decoded as text. Input: the Content-Type on the first line (see header_line.h),
// the body after it.

#include "net/text_decoding.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "header_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [content_type, body] = ambrook::fuzz::split_header_line(data, size);
  (void)ambrook::decode_body_text(
      std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()), content_type);
  return 0;
}
