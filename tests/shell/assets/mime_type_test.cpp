/*
 * Checks page_file_mime_type over a table of content and path pairs. In the table, a recognised
 * content signature wins over the extension, except that a path ending in ".svg" expects SVG
 * whatever the content. Unrecognised content falls back to the extension, and then to text/html.
 */
#include "shell/assets/mime_type.h"

#include <gtest/gtest.h>

#include <string>

namespace ambrook {
namespace {

// Views the string's bytes without copying; size() counts embedded NULs, so contents built with
// the "s" literals pass through whole.
std::span<const std::uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Further expectations: HTML is recognised after leading whitespace, by a comment, or by a tag
// name followed by a space or ">" ("<div>" matches but "<divx>" does not). ".SVG" is not taken as
// SVG, and only the last extension counts, as "a.tar.gz.js" with empty content shows.
TEST(PageFileMimeType, SignatureThenExtension) {
  using namespace std::string_literals;
  struct Case {
    std::string content;
    std::string path;
    std::string type;
  };
  // The "s" suffix builds each std::string from the whole literal, so embedded '\0' bytes stay in
  // the content instead of ending it.
  const Case cases[] = {
      {"\x89PNG\r\n\x1a\n...."s, "a.txt", "image/png"},
      {"\xff\xd8\xff\xe0"s, "photo", "image/jpeg"},
      {"GIF89a"s, "x.css", "image/gif"},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "x", "image/webp"},
      {"RIFF\x10\0\0\0WAVEfmt "s, "x", "audio/wav"},
      {"\0\0\x01\0\x01\0"s, "favicon", "image/vnd.microsoft.icon"},
      {"%PDF-1.7"s, "doc", "application/pdf"},
      {"PK\x03\x04"s, "a.json", "application/zip"},
      {"\x1f\x8b\x08\0"s, "a", "application/gzip"},
      {"ID3\x04"s, "a", "audio/mpeg"},
      {"\0\0\0\x20"
       "ftypisom"s,
       "a.bin", "video/mp4"},
      {"wOF2...."s, "font", "font/woff2"},
      {"wOFF...."s, "font", "font/woff"},
      {"<?xml version=\"1.0\"?>"s, "a", "text/xml"},
      {"#!/bin/sh\n"s, "a.js", "text/x-shellscript"},
      {"<!DOCTYPE html>"s, "a.css", "text/html"},
      {"\n  <HTML lang=en>"s, "a.js", "text/html"},
      {"<!-- note -->"s, "a.js", "text/html"},
      {"<div>"s, "a.js", "text/html"},
      {"<divx>"s, "a.js", "text/javascript"},
      {"<b"s, "a.js", "text/javascript"},  // a tag needs its closing space or ">"
      // SVG paths are typed by extension, whatever the content.
      {"<?xml version=\"1.0\"?><svg/>"s, "a.svg", "image/svg+xml"},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>"s, "assets/x.svg", "image/svg+xml"},
      {"\x89PNG\r\n\x1a\n"s, "x.svg", "image/svg+xml"},
      {"PNG"s, "x.SVG", "text/html"},  // the ".svg" test is case-sensitive
      // Unrecognised content: by extension.
      {"body{}"s, "styles.css", "text/css"},
      {"a{}"s, "x.less", "text/css"},
      {"a{}"s, "x.sass", "text/css"},
      {"a{}"s, "x.styl", "text/css"},
      {"a,b"s, "x.csv", "text/csv"},
      {"x"s, "x.bin", "application/octet-stream"},
      {"x"s, "x.ico", "image/vnd.microsoft.icon"},
      {"// x"s, "main.js", "text/javascript"},
      {"x"s, "x.mjs", "text/javascript"},
      {"{}"s, "x.json", "application/json"},
      {"{}"s, "x.jsonld", "application/ld+json"},
      {"x"s, "x.mp4", "video/mp4"},
      {"{\\rtf1"s, "x.rtf", "application/rtf"},
      {"x"s, "x.txt", "text/plain"},
      {"x"s, "x.html", "text/html"},
      {"x"s, "x.unknown", "text/html"},
      {"x"s, "no-extension", "text/html"},
      {""s, "a.tar.gz.js", "text/javascript"},
  };
  for (const Case& c : cases) {
    // Adds the path and content to any failure message, so a failure names its case among the
    // many.
    SCOPED_TRACE(c.path + " <- " + c.content);
    EXPECT_EQ(page_file_mime_type(bytes(c.content), c.path), c.type);
  }
}

}  // namespace
}  // namespace ambrook
