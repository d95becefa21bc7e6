/*
 * Drives run_fetch_url_text against a loopback server. It checks that the body comes back as a
 * JSON string whatever the status, that it is decoded into UTF-8 by the response's charset or
 * byte-order mark, and that each client failure gives an error text led by the command's own
 * phrase. Routes are registered before any request, and each test owns its server.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commands/commands.h"
#include "loopback_server.h"

namespace ambrook {
namespace {

using testing::LoopbackServer;

TEST(FetchUrlText, ReturnsAnyBodyAsText) {
  LoopbackServer server;
  // Starts as "unset" so a request that reaches the route visibly changes it. The handler stores
  // the header, which get_header_value gives as "" when the request carried none.
  std::string authorization = "unset";
  server.routes().Get("/version.json",
                      [&](const httplib::Request& request, httplib::Response& reply) {
                        authorization = request.get_header_value("Authorization");
                        reply.set_content(R"({"version": "1.0.1"})", "application/json");
                      });
  server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& reply) {
    reply.status = 404;
    reply.set_content("<html>gone</html>", "text/html");
  });
  server.routes().Get("/broken", [](const httplib::Request&, httplib::Response& reply) {
    reply.status = 500;
    reply.set_content("", "text/plain");
  });
  struct Case {
    nlohmann::json args;
    std::string text;
  };
  const Case cases[] = {
      {{{"url", server.url("/version.json")}, {"username", "u"}, {"password", "p"}},
       R"({"version": "1.0.1"})"},
      {{{"url", server.url("/missing")}}, "<html>gone</html>"},
      {{{"url", server.url("/broken")}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(run_fetch_url_text(c.args), nlohmann::json(c.text));
  }
  // The first case passed a username and a password, yet the route saw no Authorization header, so
  // this command sends none.
  EXPECT_EQ(authorization, "");
}

TEST(FetchUrlText, DecodesByTheResponsesCharset) {
  LoopbackServer server;
  server.routes().Get("/latin1", [](const httplib::Request&, httplib::Response& reply) {
    reply.set_content("caf\xe9", "text/plain; charset=ISO-8859-1");
  });
  server.routes().Get("/utf16", [](const httplib::Request&, httplib::Response& reply) {
    // The first two bytes are a UTF-16 byte-order mark and no charset is declared, yet the body is
    // still expected to come back as "{}".
    reply.set_content(std::string("\xff\xfe{\0}\0", 6), "application/json");
  });
  EXPECT_EQ(run_fetch_url_text(nlohmann::json{{"url", server.url("/latin1")}}),
            nlohmann::json("caf\xc3\xa9"));
  EXPECT_EQ(run_fetch_url_text(nlohmann::json{{"url", server.url("/utf16")}}),
            nlohmann::json("{}"));
}

TEST(FetchUrlText, FailuresCarryTheCommandsPhrase) {
  std::string unreachable = "http://127.0.0.1:" + std::to_string(testing::unused_port()) + "/";
  // Content-Length promises nine bytes but only three follow, so the status arrives and the body
  // read fails.
  testing::RawResponseServer cut("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc");
  struct Case {
    std::string url, error;
  };
  const Case cases[] = {
      {"version.json", "Failed to fetch URL: builder error"},
      {unreachable, "Failed to fetch URL: error sending request for url (" + unreachable + ")"},
      {cut.url("/v"),
       "Failed to read response: request or response body error for url (" + cut.url("/v") + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(run_fetch_url_text(nlohmann::json{{"url", c.url}}), std::unexpected(c.error));
  }
}

}  // namespace
}  // namespace ambrook
