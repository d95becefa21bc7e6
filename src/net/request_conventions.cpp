/*
 * Builds the text pieces of a request: a file name percent-encoded and joined onto a server URL,
 * and a Basic authorization value. The credentials go through a local padded Base64 encoder.
 * Escaped bytes are written by append_percent_byte from the ASCII text helpers.
 */
#include "net/request_conventions.h"

#include <cstdint>

#include "net/ascii_text.h"

namespace ambrook {
namespace {

bool is_unreserved(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three bytes; 5 bytes reserve (5+2)/3*4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16 |
                          static_cast<unsigned char>(bytes[i + 1]) << 8 |
                          static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[group >> 18 & 63];
    out += kAlphabet[group >> 12 & 63];
    out += kAlphabet[group >> 6 & 63];
    out += kAlphabet[group & 63];
  }
  // One leftover byte gives two characters and "==", two give three characters and "=".
  if (std::size_t rest = bytes.size() - i; rest > 0) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[group >> 18 & 63];
    out += kAlphabet[group >> 12 & 63];
    out += rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

std::string percent_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      out += c;
    } else {
      append_percent_byte(out, byte);
    }
  }
  return out;
}

std::string join_file_url(std::string_view server_url, std::string_view file_name) {
  std::string url(server_url);
  if (!server_url.ends_with('/')) url += '/';
  // A "/" in file_name is not unreserved, so it is escaped and the name stays one path segment.
  url += percent_encode(file_name);
  return url;
}

std::string basic_auth_value(std::string_view username, std::string_view password) {
  std::string credentials;
  credentials.reserve(username.size() + 1 + password.size());
  // Nothing is escaped, so a colon in username is indistinguishable from the separator.
  credentials.append(username).append(":").append(password);
  return "Basic " + base64(credentials);
}

}  // namespace ambrook
