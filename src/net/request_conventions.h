#pragma once

// The request conventions shared by every network command. Pure text work:
// no I/O, no HTTP library.

#include <string>
#include <string_view>

namespace ambrook {

// Percent-encodes every byte but the unreserved ones (A-Z a-z 0-9 - . _ ~), as
// "%" and two upper-case hexadecimal digits.
std::string percent_encode(std::string_view text);

// serverUrl, a "/" unless it ends with one, and the percent-encoded file name.
// serverUrl is taken as it is: not trimmed, encoded or checked.
std::string join_file_url(std::string_view server_url, std::string_view file_name);

// "Basic " and the padded Base64 text of "username:password".
std::string basic_auth_value(std::string_view username, std::string_view password);

// "404 Not Found"; "599 <unknown status code>" for a code without a registered phrase.
std::string status_text(int status);

}  // namespace ambrook
