// fetch_url_text through the real command handler, as the page's call takes it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "loopback_server.h"
#include "program_run.h"

namespace ambrook {
namespace {

// The probe prints its line in text mode, so with the platform's line end.
#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

// Runs ambrook-invoke and gives its one output line.
std::string invoke(const std::string& arguments) {
  auto run = testing::run_program(testing::invoke_probe(), {"fetch_url_text", arguments});
  return run ? run->output : "<not started: " + run.error() + ">";
}

TEST(FetchUrlTextInvoke, RepliesThroughTheCommandHandler) {
  testing::LoopbackServer server;
  server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& reply) {
    reply.status = 404;
    reply.set_content("<p>missing</p>", "text/html");
  });
  // A name outside ASCII reaches the command whole, whatever the system's code page.
  server.routes().Get("/caf\xc3\xa9 \xce\x98",
                      [](const httplib::Request&, httplib::Response& reply) {
                        reply.set_content("caf\xc3\xa9 \xce\x98", "text/plain; charset=utf-8");
                      });
  struct Case {
    std::string arguments, line;
  };
  const Case cases[] = {
      {R"({"url":"version.json"})", R"({"err":"Failed to fetch URL: builder error"})"},
      {R"({"url":")" + server.url("/missing") + R"("})", R"({"ok":"<p>missing</p>"})"},
      {R"({"url":")" + server.url("/caf\xc3\xa9 \xce\x98") + R"("})",
       "{\"ok\":\"caf\xc3\xa9 \xce\x98\"}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(invoke(c.arguments), c.line + std::string(kLineEnd));
  }
}

}  // namespace
}  // namespace ambrook
