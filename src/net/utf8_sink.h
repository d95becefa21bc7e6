#pragma once

// Where a decoder puts its text: counted first, then written into a buffer of that size, so
// that the text is allocated once at its size.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ambrook {

class Utf8Sink {
 public:
  // Counts only, without a buffer; or writes into `buffer`, which holds what a counting run
  // of the same decoder over the same bytes counted.
  Utf8Sink() = default;
  explicit Utf8Sink(char* buffer) : buffer_(buffer) {}

  void ascii(std::uint8_t byte) {
    if (buffer_) buffer_[size_] = static_cast<char>(byte);
    ++size_;
  }

  void ascii_run(const std::uint8_t* bytes, std::size_t count) {
    if (buffer_) std::memcpy(buffer_ + size_, bytes, count);
    size_ += count;
  }

  // A Unicode scalar value.
  void code_point(char32_t c) {
    if (c < 0x80) return ascii(static_cast<std::uint8_t>(c));
    if (!buffer_) {
      size_ += c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
      return;
    }
    char* out = buffer_ + size_;
    if (c < 0x800) {
      out[0] = static_cast<char>(0xC0 | (c >> 6));
      out[1] = static_cast<char>(0x80 | (c & 0x3F));
      size_ += 2;
    } else if (c < 0x10000) {
      out[0] = static_cast<char>(0xE0 | (c >> 12));
      out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[2] = static_cast<char>(0x80 | (c & 0x3F));
      size_ += 3;
    } else {
      out[0] = static_cast<char>(0xF0 | (c >> 18));
      out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out[3] = static_cast<char>(0x80 | (c & 0x3F));
      size_ += 4;
    }
  }

  // A decoder's error: U+FFFD.
  void error() { code_point(0xFFFD); }

  std::size_t size() const { return size_; }

 private:
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
};

// The length of the run of ASCII bytes that starts at `at`.
inline std::size_t ascii_run_length(const std::uint8_t* bytes, std::size_t at, std::size_t end) {
  std::size_t i = at;
  while (i < end && bytes[i] < 0x80) ++i;
  return i - at;
}

}  // namespace ambrook
