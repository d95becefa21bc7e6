#pragma once

// The input layout of the fuzz targets that take a header value and a body: the header value is
// the input's first line, the body all after its line break. An input without a line break, or
// with an empty first line, has no header value and is all body.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace ambrook::fuzz {

struct HeaderAndBody {
  std::optional<std::string_view> header;
  std::string_view body;
};

inline HeaderAndBody split_header_line(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t end = input.find('\n');
  if (end == std::string_view::npos) return {std::nullopt, input};
  if (end == 0) return {std::nullopt, input.substr(1)};
  return {input.substr(0, end), input.substr(end + 1)};
}

}  // namespace ambrook::fuzz
