/*
 * Table tests for the request helpers. Each case names its input with SCOPED_TRACE and compares
 * the helper's result exactly.
 */
#include "net/request_conventions.h"

#include <gtest/gtest.h>

#include <string>

namespace ambrook {
namespace {

TEST(PercentEncode, EncodesAllButUnreservedBytes) {
  struct Case {
    std::string text, encoded;
  };
  // Only letters, digits and - _ . ~ stay as they are; any other byte becomes % and two uppercase
  // hex digits, so the two UTF-8 bytes of é give two escapes, and the length-3 constructor keeps
  // the NUL byte.
  const Case cases[] = {
      {"My File.zip", "My%20File.zip"},
      {"a/b", "a%2Fb"},
      {"100%", "100%25"},
      {"\xc3\xa9", "%C3%A9"},
      {"A-z_0.9~", "A-z_0.9~"},
      {"", ""},
      {"?#&+=:@", "%3F%23%26%2B%3D%3A%40"},
      {std::string("\x00\x7f\xff", 3), "%00%7F%FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(percent_encode(c.text), c.encoded);
  }
}

TEST(JoinFileUrl, AddsOneSlashAndTheEncodedName) {
  struct Case {
    std::string server_url, file_name, url;
  };
  // A slash is added only when the server URL lacks one; spaces and doubled slashes are kept, a
  // slash inside the name is encoded, and an empty server URL yields a leading slash.
  const Case cases[] = {
      {"https://files.example/OFX/Vornix/Win/", "Vornix_v1.2.0_Win.zip",
       "https://files.example/OFX/Vornix/Win/Vornix_v1.2.0_Win.zip"},
      {"https://files.example/OFX/Vornix/Win", "Vornix_v1.2.0_Win.zip",
       "https://files.example/OFX/Vornix/Win/Vornix_v1.2.0_Win.zip"},
      {"", "a b.zip", "/a%20b.zip"},
      {" http://h//", "x/y", " http://h//x%2Fy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server_url + " + " + c.file_name);
    EXPECT_EQ(join_file_url(c.server_url, c.file_name), c.url);
  }
}

TEST(BasicAuthValue, IsPaddedBase64OfUserColonPassword) {
  struct Case {
    std::string username, password, value;
  };
  // Padding follows the byte count of user:password: ab:c has 4 bytes, one full group of 3 plus 1
  // left, giving two '='; abc:d has 5, giving one. A colon in the username is not escaped.
  const Case cases[] = {
      {"user", "pass", "Basic dXNlcjpwYXNz"}, {"a", "b", "Basic YTpi"},
      {"ab", "c", "Basic YWI6Yw=="},          {"abc", "d", "Basic YWJjOmQ="},
      {"a:b", "c", "Basic YTpiOmM="},         {"\xc3\xa9", "\xff", "Basic w6k6/w=="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.username + ":" + c.password);
    EXPECT_EQ(basic_auth_value(c.username, c.password), c.value);
  }
}

TEST(StatusText, RegisteredPhraseOrUnknown) {
  struct Case {
    int status;
    std::string text;
  };
  // 299 and 599 have no registered phrase and so get the placeholder.
  const Case cases[] = {
      {200, "200 OK"},
      {404, "404 Not Found"},
      {500, "500 Internal Server Error"},
      {418, "418 I'm a teapot"},
      {599, "599 <unknown status code>"},
      {299, "299 <unknown status code>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(status_text(c.status), c.text);
  }
}

}  // namespace
}  // namespace ambrook
