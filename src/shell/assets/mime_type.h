#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ambrook {

// The MIME type recognised from the leading bytes of a file (images, audio, video, archives,
// documents, fonts, HTML, XML, shell scripts), or nothing.
std::optional<std::string_view> mime_type_from_signature(std::span<const std::uint8_t> bytes);

// The MIME type of a path by the text after its last "."; "text/html" for an unknown extension
// and for a path without ".".
std::string_view mime_type_from_extension(std::string_view path);

// The type a page file is served with: SVG paths by extension, otherwise the signature unless it
// finds nothing or "text/plain", then the extension.
std::string_view page_file_mime_type(std::span<const std::uint8_t> bytes, std::string_view path);

}  // namespace ambrook
