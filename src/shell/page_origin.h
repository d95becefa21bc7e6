#pragma once

// The address of the program's own page, our scheme and host; and the web
// addresses that windows opened by the page may show.

#include <string>
#include <string_view>

namespace ambrook {

inline constexpr std::string_view kPageScheme = "ambrook";
inline constexpr std::string_view kPageOrigin = "ambrook://localhost";

// The address of a path inside the page files ("index.html" ->
// "ambrook://localhost/index.html"); one leading "/" of the path is dropped.
std::string page_url(std::string_view path);

// Whether the address is under the program's own origin: our scheme, the host
// "localhost" with no port or user part, then the end, "/", "?" or "#".
bool is_local_page_url(std::string_view url);

// Whether the address is a web address: the scheme http or https, in any
// case, then ":".
bool is_web_url(std::string_view url);

}  // namespace ambrook
