/*
 * Table-driven tests for the request steps: request_path strips the origin and decodes the path,
 * asset_key normalises a path into a table key, and rewrite_policy adds sources to a policy
 * string.
 */
#include <gtest/gtest.h>

#include "shell/assets/serve_page_file.h"

namespace ambrook {
namespace {

TEST(RequestPath, TakesThePathOutOfTheUrl) {
  struct Case {
    std::string url;
    std::string path;
  };
  // Query and fragment are cut at the first "?" or "#". An empty path becomes "index.html", as
  // does a URL under another host, and malformed escapes stay literal. Invalid UTF-8 becomes
  // \xef\xbf\xbd: once for the cut sequence, three times for the surrogate and twice for the
  // overlong form.
  const Case cases[] = {
      {"ambrook://localhost", "index.html"},
      {"ambrook://localhost/", "index.html"},
      {"ambrook://localhost//", ""},  // one "/" removed at the end, one at the start
      {"ambrook://localhost/?q", "index.html"},
      {"ambrook://localhost/a/b/", "a/b"},
      {"ambrook://localhost/a?b/c#d", "a"},
      {"ambrook://localhost/a#b?c", "a"},
      {"ambrook://localhost/a%20b", "a b"},
      {"ambrook://localhost/a%2fb", "a/b"},
      {"ambrook://localhost/%2F", "/"},  // decoded after the trailing "/" is removed
      {"ambrook://localhost/caf%C3%A9", "caf\xc3\xa9"},
      {"ambrook://localhost/100%", "100%"},
      {"ambrook://localhost/%zz%4", "%zz%4"},
      {"ambrook://localhost/%FF", "\xef\xbf\xbd"},
      {"ambrook://localhost/%E2%82", "\xef\xbf\xbd"},                             // cut sequence
      {"ambrook://localhost/%ED%A0%80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
      {"ambrook://localhost/%C0%AF", "\xef\xbf\xbd\xef\xbf\xbd"},                 // overlong "/"
      {"ambrook://localhost/%F0%9F%98%80", "\xf0\x9f\x98\x80"},
      {"ambrook://other/main.js", "index.html"},
      {"ambrook://localhost.evil/main.js", ".evil/main.js"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The origin is matched as a plain prefix, which is why "localhost.evil" leaves
    // ".evil/main.js".
    EXPECT_EQ(request_path("ambrook://localhost", c.url), c.path);
  }
}

TEST(AssetKey, RebuildsThePathFromItsPieces) {
  struct Case {
    std::string path;
    std::string key;
  };
  // Backslashes become "/", empty and "." segments and a trailing slash are dropped, and ".." is
  // kept as it is rather than resolved.
  const Case cases[] = {
      {"index.html", "/index.html"},
      {"assets/app-icon.png", "/assets/app-icon.png"},
      {"assets\\app-icon.png", "/assets/app-icon.png"},
      {"/assets//./app-icon.png/", "/assets/app-icon.png"},
      {"assets/../main.js", "/assets/../main.js"},
      {"..\\..\\x", "/../../x"},
      {".", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(asset_key(c.path), c.key);
  }
}

TEST(RewritePolicy, AddsSourcesToScriptAndStyleDirectives) {
  struct Case {
    std::string policy;
    std::vector<std::string> scripts;
    std::vector<std::string> styles;
    std::string expected;
  };
  // A missing script-src or style-src is appended with 'self'. An existing one gets 'self' only if
  // it lacks it, followed by the new sources in order. Whitespace is collapsed, and empty
  // directives and the final ";" are dropped.
  const Case cases[] = {
      {"default-src 'self'; script-src 'self' 'unsafe-inline';",
       {"'sha256-a'"},
       {},
       "default-src 'self'; script-src 'self' 'unsafe-inline' 'sha256-a'"},
      {"script-src 'unsafe-inline'",
       {"'nonce-1'", "'sha256-a'"},
       {},
       "script-src 'unsafe-inline' 'self' 'nonce-1' 'sha256-a'"},
      {"default-src 'self'", {}, {"'nonce-7'"}, "default-src 'self'; style-src 'self' 'nonce-7'"},
      // Nothing to add: the directives are only rewritten, not changed.
      {"  img-src  data: ;; style-src 'self' ", {}, {}, "img-src data:; style-src 'self'"},
      {"", {}, {}, ""},
      {"", {"'sha256-a'"}, {}, "script-src 'self' 'sha256-a'"},
      // The first directive of a name is the one that applies.
      {"script-src a; script-src b",
       {"'sha256-a'"},
       {},
       "script-src a 'self' 'sha256-a'; script-src b"},
      {"upgrade-insecure-requests", {}, {}, "upgrade-insecure-requests"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.policy);
    EXPECT_EQ(rewrite_policy(c.policy, c.scripts, c.styles), c.expected);
  }
}

}  // namespace
}  // namespace ambrook
