// fetch_url_text through the real command handler, as the page's call takes it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "loopback_server.h"

namespace ambrook {
namespace {

// Runs ambrook-invoke and gives its one output line.
std::string invoke(const std::string& arguments) {
  std::string command = std::string(AMBROOK_INVOKE) + " fetch_url_text '" + arguments + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "<popen failed>";
  std::string output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  ::pclose(pipe);
  return output;
}

TEST(FetchUrlTextInvoke, RepliesThroughTheCommandHandler) {
  testing::LoopbackServer server;
  server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& reply) {
    reply.status = 404;
    reply.set_content("<p>missing</p>", "text/html");
  });
  struct Case {
    std::string arguments, line;
  };
  const Case cases[] = {
      {R"({"url":"version.json"})", R"({"err":"Failed to fetch URL: builder error"})"},
      {R"({"url":")" + server.url("/missing") + R"("})", R"({"ok":"<p>missing</p>"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(invoke(c.arguments), c.line + "\n");
  }
}

}  // namespace
}  // namespace ambrook
