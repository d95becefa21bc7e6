/*
 * Guesses the MIME type of a page file. page_file_mime_type first tries the byte signature, which
 * checks the fixed table, then RIFF and ISO media containers, then HTML opening tags. If that
 * finds nothing it falls back to the path's extension. Each test reads only the leading bytes and
 * returns on its first hit.
 */
#include "shell/assets/mime_type.h"

#include <array>
#include <cctype>

namespace ambrook {
namespace {

bool has_at(std::span<const std::uint8_t> bytes, std::size_t offset, std::string_view magic) {
  // Data too short for the pattern at that offset is rejected before any byte is read, so a 3-byte
  // file never matches a 4-byte magic.
  if (bytes.size() < offset + magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (bytes[offset + i] != static_cast<unsigned char>(magic[i])) return false;
  }
  return true;
}

struct Signature {
  std::size_t offset;
  std::string_view magic;
  std::string_view type;
};

using namespace std::string_view_literals;

// Fixed byte patterns at fixed offsets; the first match decides.
constexpr std::array kSignatures = {
    Signature{0, "\x89PNG\r\n\x1a\n"sv, "image/png"},
    Signature{0, "\xff\xd8\xff"sv, "image/jpeg"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{0, "\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    Signature{0, "%PDF-"sv, "application/pdf"},
    Signature{0, "PK\x03\x04"sv, "application/zip"},
    Signature{0, "\x1f\x8b\x08"sv, "application/gzip"},
    Signature{0, "ID3"sv, "audio/mpeg"},
    Signature{0, "\xff\xfb"sv, "audio/mpeg"},
    Signature{0, "\xff\xf3"sv, "audio/mpeg"},
    Signature{0, "\xff\xf2"sv, "audio/mpeg"},
    Signature{0, "OggS"sv, "audio/ogg"},
    Signature{0, "fLaC"sv, "audio/flac"},
    Signature{0, "\x1a\x45\xdf\xa3"sv, "video/webm"},
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{0, "<?xml"sv, "text/xml"},
    Signature{0, "#!"sv, "text/x-shellscript"},
};

// RIFF containers and ISO media files carry their kind after a length field.
std::optional<std::string_view> container_type(std::span<const std::uint8_t> bytes) {
  // A RIFF file with an unknown kind at byte 8 falls through to the "ftyp" test and then to
  // nothing. Under "ftyp", any brand other than the two listed counts as video/mp4.
  if (has_at(bytes, 0, "RIFF")) {
    if (has_at(bytes, 8, "WEBP")) return "image/webp";
    if (has_at(bytes, 8, "WAVE")) return "audio/wav";
    if (has_at(bytes, 8, "AVI ")) return "video/x-msvideo";
  }
  if (has_at(bytes, 4, "ftyp")) {
    if (has_at(bytes, 8, "M4A ")) return "audio/mp4";
    if (has_at(bytes, 8, "qt  ")) return "video/quicktime";
    return "video/mp4";
  }
  return std::nullopt;
}

// HTML: after leading white space, one of the usual opening tags (any case) followed by a space
// or ">"; a comment opener on its own.
bool looks_like_html(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::string_view, 17> kTags = {"<!doctype html",
                                                             "<html",
                                                             "<head",
                                                             "<script",
                                                             "<iframe",
                                                             "<h1",
                                                             "<div",
                                                             "<font",
                                                             "<table",
                                                             "<a",
                                                             "<style",
                                                             "<title",
                                                             "<b",
                                                             "<body",
                                                             "<br",
                                                             "<p",
                                                             "<!--"};
  std::size_t start = 0;
  // Skips space, tab, newline, carriage return and form feed. A vertical tab is not skipped, so
  // the tag test starts at it and fails.
  while (start < bytes.size() &&
         (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\n' ||
          bytes[start] == '\r' || bytes[start] == '\f')) {
    ++start;
  }
  for (std::string_view tag : kTags) {
    if (bytes.size() < start + tag.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < tag.size() && same; ++i) {
      // Only the input byte is lowered, so the tags must be written in lower case; "<HTML>"
      // matches "<html".
      same = std::tolower(bytes[start + i]) == static_cast<unsigned char>(tag[i]);
    }
    if (!same) continue;
    // The comment opener needs nothing after it. Every other tag must be followed by a space or
    // ">", so "<p>" counts but "<pre>" and "<br/>" do not, and neither does a tag that ends the
    // data.
    if (tag == "<!--") return true;
    std::size_t after = start + tag.size();
    if (after < bytes.size() && (bytes[after] == ' ' || bytes[after] == '>')) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string_view> mime_type_from_signature(std::span<const std::uint8_t> bytes) {
  for (const Signature& signature : kSignatures) {
    if (has_at(bytes, signature.offset, signature.magic)) return signature.type;
  }
  if (auto type = container_type(bytes)) return type;
  if (looks_like_html(bytes)) return "text/html";
  return std::nullopt;
}

std::string_view mime_type_from_extension(std::string_view path) {
  // The last "." anywhere in the path is used, even one in a folder name: "v1.2/app" gives the
  // extension "2/app", which is unknown and so yields "text/html".
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return "text/html";
  std::string_view extension = path.substr(dot + 1);
  struct Extension {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr std::array<Extension, 16> kExtensions = {{
      {"bin", "application/octet-stream"},
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
  }};
  for (const Extension& known : kExtensions) {
    // The comparison is exact and case-sensitive, so "CSS" does not equal "css" and yields
    // "text/html".
    if (known.extension == extension) return known.type;
  }
  return "text/html";
}

std::string_view page_file_mime_type(std::span<const std::uint8_t> bytes, std::string_view path) {
  // SVG paths skip the signature test because an SVG that begins with "<?xml" would match the
  // "text/xml" signature; by extension it gets "image/svg+xml". The ".svg" test is case-sensitive.
  if (!path.ends_with(".svg")) {
    auto type = mime_type_from_signature(bytes);
    // No signature result, or a result of "text/plain", defers to the extension.
    if (type && *type != "text/plain") return *type;
  }
  return mime_type_from_extension(path);
}

}  // namespace ambrook
