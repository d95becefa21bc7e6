/*
 * Tests `download_archive` against a local HTTP server. The tests cover which statuses give back
 * the body, the path and authorisation header it sends, and the texts of sends that never reach a
 * server. Each request names a base URL, a file name and an optional user and password.
 */
#include "install/download.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/loopback_server.h"

namespace ambrook {
namespace {

using ::testing::StartsWith;

// Any 2xx status gives back the body, even an empty 204. Any other status gives "Download failed
// with status:", the code and its reason phrase. A code with no known reason phrase, such as 599,
// gets "<unknown status code>", and a 301 is not followed.
TEST(DownloadArchive, AcceptsOnly2xxStatuses) {
  struct Case {
    int status;
    std::string body;
    std::optional<std::string> error;  // none: the body comes back
  };
  const Case cases[] = {
      {200, "PK-bytes", std::nullopt},
      {299, "bytes", std::nullopt},
      {204, "", std::nullopt},
      {404, "<html>not here</html>", "Download failed with status: 404 Not Found"},
      {599, "", "Download failed with status: 599 <unknown status code>"},
      {301, "", "Download failed with status: 301 Moved Permanently"},  // no Location to follow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // A fresh server per case, so each case's route and status stand alone.
    testing::LoopbackServer server;
    server.routes().Get("/Win/a.zip", [&](const httplib::Request&, httplib::Response& response) {
      response.status = c.status;
      if (!c.body.empty()) response.set_content(c.body, "application/octet-stream");
    });
    // The base ends with a slash here and not in the next test, yet both requests reach
    // "/Win/<name>". The slash is added only when missing.
    auto body = download_archive({server.url("/Win/"), "a.zip", {std::nullopt, std::nullopt}});
    if (c.error) {
      ASSERT_FALSE(body.has_value());
      EXPECT_EQ(body.error(), *c.error);
    } else {
      ASSERT_TRUE(body.has_value()) << body.error();
      EXPECT_EQ(std::string(body->begin(), body->end()), c.body);
    }
  }
}

TEST(DownloadArchive, RequestsTheEncodedNameWithBasicAuthorisation) {
  testing::LoopbackServer server;
  std::string path, authorization;
  server.routes().Get(R"(/Win/.*)",
                      [&](const httplib::Request& request, httplib::Response& response) {
                        path = request.path;
                        authorization = request.get_header_value("Authorization");
                        response.set_content("zip", "application/zip");
                      });
  auto body = download_archive({server.url("/Win"), "Vornix v1.zip", {"user", "pass"}});
  ASSERT_TRUE(body.has_value()) << body.error();
  EXPECT_EQ(path, "/Win/Vornix v1.zip");  // sent as %20, decoded by the server
  // The header is the Basic scheme's encoding of the user and password given above.
  EXPECT_EQ(authorization, "Basic dXNlcjpwYXNz");
}

TEST(DownloadArchive, GivesTheClientErrorOfAFailedSend) {
  // The test relies on nothing listening at this loopback port, so the send itself fails.
  auto unreachable = download_archive({"http://127.0.0.1:1/Win/", "a.zip", {}});
  ASSERT_FALSE(unreachable.has_value());
  EXPECT_THAT(unreachable.error(), StartsWith("Failed to download file: error sending request"));

  // An empty base URL fails while the request is being built, before anything is sent.
  auto no_url = download_archive({"", "a.zip", {}});
  ASSERT_FALSE(no_url.has_value());
  EXPECT_THAT(no_url.error(), StartsWith("Failed to download file: builder error"));
}

}  // namespace
}  // namespace ambrook
