#pragma once

// An entry's texts as the zip reader gives them, in UTF-8. One implementation
// per platform (zip_entry_text_posix.cpp, zip_entry_text_windows.cpp): on
// Windows the reader converts them to wide characters with the system's
// converters, and its UTF-8 form passes through the ANSI code page, which
// lacks most characters; elsewhere it converts them to the thread's locale
// (sys::Utf8ThreadScope makes that UTF-8).

#include <optional>
#include <string>

struct archive_entry;

namespace ambrook {

// The entry's name; none when the reader has none or it is not valid text.
std::optional<std::string> entry_name(archive_entry* entry);

// A link entry's target text, decoded by the reader's header code page; empty
// when there is none.
std::string link_target(archive_entry* entry);

}  // namespace ambrook
