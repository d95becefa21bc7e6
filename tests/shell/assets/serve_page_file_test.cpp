/*
 * Tests serve_page_file end to end: which table entry answers a URL, its Content-Type, the CORS
 * header echoing the caller's origin, and the Content-Security-Policy sent only with the page,
 * with nonces filled in and digests added. Fixture tables cover nonce placeholders, invalid UTF-8,
 * broken entries and a table with no page.
 */
#include "shell/assets/serve_page_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "app/app_context.h"
#include "asset_fixture.h"

namespace ambrook {
namespace {

using testing::AssetFixture;
using ::testing::ElementsAre;
using ::testing::Pair;
using File = AssetFixture::File;
using testing::text_of;

constexpr std::string_view kOrigin = "ambrook://localhost";

// Copies the headers into a map for lookup by name; the map loses their order, so tests that check
// order use response.headers directly.
std::map<std::string, std::string> headers_of(const PageResponse& response) {
  return {response.headers.begin(), response.headers.end()};
}

// Nonce source for pages with no placeholders: any call fails the test, and the 0 only satisfies
// the return type.
std::uint64_t no_nonce() {
  ADD_FAILURE() << "a nonce was drawn for a page without placeholders";
  return 0;
}

struct RequestCase {
  std::string url;
  std::string served_key;
  std::string content_type;
};

// Every request under the page's origin is answered with a file; which one, and its type.
TEST(ServePageFile, AnswersEveryRequestFromTheTable) {
  const RequestCase cases[] = {
      {"ambrook://localhost", "/index.html", "text/html"},
      {"ambrook://localhost/", "/index.html", "text/html"},
      {"ambrook://localhost/index.html", "/index.html", "text/html"},
      {"ambrook://localhostindex.html", "/index.html", "text/html"},
      {"ambrook://localhost/styles.css", "/styles.css", "text/css"},
      {"ambrook://localhost/styles.css/", "/styles.css", "text/css"},
      {"ambrook://localhost/main.js", "/main.js", "text/javascript"},
      {"ambrook://localhost/main.js?v=2", "/main.js", "text/javascript"},
      {"ambrook://localhost/main.js#x", "/main.js", "text/javascript"},
      {"ambrook://localhost/main.js?a#b/c", "/main.js", "text/javascript"},
      {"ambrook://localhost/assets/app-icon.png", "/assets/app-icon.png", "image/png"},
      {"ambrook://localhost/assets%2Fapp-icon.png", "/assets/app-icon.png", "image/png"},
      {"ambrook://localhost/assets\\app-icon.png", "/assets/app-icon.png", "image/png"},
      {"ambrook://localhost//assets/./app-icon.png", "/assets/app-icon.png", "image/png"},
      {"ambrook://localhost/assets/ambrook-banner-final.png", "/assets/ambrook-banner-final.png",
       "image/png"},
      {"ambrook://localhost/assets/ambrook-mark.svg", "/assets/ambrook-mark.svg", "image/svg+xml"},
      {"ambrook://localhost/assets/film-frame.svg", "/assets/film-frame.svg", "image/svg+xml"},
      // Fallbacks: ".html", then "/index.html" after the path, then the page.
      {"ambrook://localhost/index", "/index.html", "text/html"},
      {"ambrook://localhost/assets/missing.png", "/index.html", "text/html"},
      {"ambrook://localhost/Index.html", "/index.html", "text/html"},
      {"ambrook://localhost/assets", "/index.html", "text/html"},
      {"ambrook://localhost/assets/../main.js", "/index.html", "text/html"},
      {"ambrook://localhost/%2e%2e/main.js", "/index.html", "text/html"},
      {"ambrook://localhost/%FF", "/index.html", "text/html"},
      // Outside the page's origin the path is empty.
      {"http://127.0.0.1:1/main.js", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
  };
  const AssetTable& table = embedded_page_files();
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.url);
    PageResponse response = serve_page_file(table, kOrigin, kContentSecurityPolicy, c.url);
    EXPECT_EQ(response.status, 200);
    // Compares with a fresh get, so each case checks the bytes the table holds for served_key.
    EXPECT_EQ(response.body, table.get(c.served_key));
    auto headers = headers_of(response);
    EXPECT_EQ(headers["Content-Type"], c.content_type);
    EXPECT_EQ(headers["Access-Control-Allow-Origin"], kOrigin);
    // operator[] above inserted only the two other header names, so contains sees just the
    // response's own policy header.
    EXPECT_EQ(headers.contains("Content-Security-Policy"), c.served_key == "/index.html");
  }
}

TEST(ServePageFile, PagePolicyAdmitsExactlyTheServedScript) {
  const AssetTable& table = embedded_page_files();
  // The script is served first so the test hashes the bytes actually sent.
  PageResponse script =
      serve_page_file(table, kOrigin, kContentSecurityPolicy, "ambrook://localhost/main.js");
  PageResponse page =
      serve_page_file(table, kOrigin, kContentSecurityPolicy, "ambrook://localhost/", no_nonce);

  EXPECT_EQ(headers_of(page)["Content-Security-Policy"],
            "default-src 'self'; connect-src http://localhost:* http://* https://*; "
            "script-src 'self' 'unsafe-inline' " +
                testing::sha256_source(script.body) + "; style-src 'self' 'unsafe-inline'");
  // The page has no placeholder, so it is served as stored.
  EXPECT_EQ(page.body, table.get("/index.html"));
}

TEST(ServePageFile, WithoutPolicySendsNoPolicyHeader) {
  PageResponse page =
      serve_page_file(embedded_page_files(), kOrigin, std::nullopt, "ambrook://localhost/");
  EXPECT_EQ(page.status, 200);
  EXPECT_FALSE(headers_of(page).contains("Content-Security-Policy"));
}

TEST(ServePageFile, TheOriginIsTheCallersOwn) {
  // The query "?x" is cut before lookup, and the CORS header echoes the origin passed here rather
  // than kOrigin.
  PageResponse response = serve_page_file(embedded_page_files(), "http://127.0.0.1:4321", {},
                                          "http://127.0.0.1:4321/styles.css?x");
  EXPECT_EQ(response.body, embedded_page_files().get("/styles.css"));
  EXPECT_EQ(headers_of(response)["Access-Control-Allow-Origin"], "http://127.0.0.1:4321");
}

TEST(ServePageFile, ReplacesEachPlaceholderWithAFreshNonce) {
  AssetFixture fixture({{"/index.html",
                         "<html><script nonce=\"__AMBROOK_SCRIPT_NONCE__\"></script>"
                         "<script nonce=\"__AMBROOK_SCRIPT_NONCE__\"></script>"
                         "<style nonce=\"__AMBROOK_STYLE_NONCE__\"></style></html>"}},
                       {{PolicyHashKind::script, "'sha256-global'"}},
                       {{PolicyHashKind::style, "'sha256-style'"}});
  // The lambda counts up from 41, so the three placeholders get 42, 43 and 44 in document order.
  std::uint64_t next = 41;
  // Script nonces go to script-src with the global hash. The style nonce goes to style-src with
  // the index hash, whose kind is style.
  PageResponse response = serve_page_file(fixture.table(), kOrigin, "default-src 'none'",
                                          "ambrook://localhost/", [&] { return ++next; });

  EXPECT_EQ(text_of(response.body),
            "<html><script nonce=\"42\"></script><script nonce=\"43\"></script>"
            "<style nonce=\"44\"></style></html>");
  // Missing directives are created with 'self', then the nonces, then the digests.
  EXPECT_EQ(headers_of(response)["Content-Security-Policy"],
            "default-src 'none'; script-src 'self' 'nonce-42' 'nonce-43' 'sha256-global'; "
            "style-src 'self' 'nonce-44' 'sha256-style'");
}

TEST(ServePageFile, HtmlTextIsMadeValidUtf8) {
  AssetFixture fixture({File{"/index.html", "<p>caf\xc3\xa9 \xff end</p>"}});
  PageResponse response = serve_page_file(fixture.table(), kOrigin, {}, "ambrook://localhost/");
  // The invalid byte \xff becomes \xef\xbf\xbd, while the valid two-byte sequence is kept.
  EXPECT_EQ(text_of(response.body), "<p>caf\xc3\xa9 \xef\xbf\xbd end</p>");
  EXPECT_EQ(headers_of(response)["Content-Type"], "text/html");
}

TEST(ServePageFile, BrokenEntryFallsBackToThePage) {
  AssetFixture fixture({{"/index.html", "<html>page</html>"},
                        {"/data.bin", "not a brotli stream", /*store_raw=*/true},
                        {"/notes", "plain"}});
  // The raw bytes are not a brotli stream, so decoding fails and the page is served instead of an
  // error.
  PageResponse broken =
      serve_page_file(fixture.table(), kOrigin, {}, "ambrook://localhost/data.bin");
  EXPECT_EQ(text_of(broken.body), "<html>page</html>");

  // A file without extension whose content is not recognised is served as HTML.
  PageResponse notes = serve_page_file(fixture.table(), kOrigin, {}, "ambrook://localhost/notes");
  EXPECT_EQ(text_of(notes.body), "plain");
  // The response has exactly these two headers, in this order; there is no policy header because
  // the call passes no policy.
  EXPECT_THAT(notes.headers, ElementsAre(Pair("Content-Type", "text/html"),
                                         Pair("Access-Control-Allow-Origin", kOrigin)));
}

TEST(ServePageFile, TableWithoutPageAnswers500) {
  AssetFixture fixture({File{"/main.js", "export {};"}});
  // Without /index.html there is nothing to fall back to, so the answer is 500. "x/" loses its
  // trailing slash, so the message names "x".
  PageResponse response =
      serve_page_file(fixture.table(), kOrigin, kContentSecurityPolicy, "ambrook://localhost/x/");
  EXPECT_EQ(response.status, 500);
  EXPECT_THAT(response.headers, ElementsAre(Pair("Content-Type", "text/plain")));
  EXPECT_EQ(text_of(response.body), "asset not found: x");
}

}  // namespace
}  // namespace ambrook
