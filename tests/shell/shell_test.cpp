/*
 * Covers the shell's smaller pure pieces. These are: telling the program's own page URL and web
 * URLs apart from others, building page URLs, turning a ReplyOutcome into the JSON envelope sent
 * to the page, the AppBuilder's defaults and registration, and the embedded script bundles. Most
 * tests are tables of input and expected result, checked one by one under SCOPED_TRACE.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shell/app_builder.h"
#include "shell/page_bridge.h"
#include "shell/page_origin.h"
#include "shell/script_api.h"

namespace ambrook {
namespace {

TEST(PageOrigin, TellsOurOwnPageFromOthers) {
  struct Case {
    const char* url;
    bool local;
  };
  // Only the lowercase scheme with the exact host localhost counts, optionally followed by a path,
  // query or fragment. A longer host, a port, user info, another host or the scheme in capitals
  // does not, nor does the local URL embedded inside another address.
  const Case cases[] = {
      {"ambrook://localhost", true},
      {"ambrook://localhost/", true},
      {"ambrook://localhost/index.html", true},
      {"ambrook://localhost?x=1", true},
      {"ambrook://localhost#top", true},
      {"ambrook://localhost.example/index.html", false},
      {"ambrook://localhost:8080/index.html", false},
      {"ambrook://localhost@example.com/", false},
      {"ambrook://other/index.html", false},
      {"AMBROOK://localhost/index.html", false},
      {"http://localhost/index.html", false},
      {"https://example.com/ambrook://localhost/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_local_page_url(c.url), c.local);
  }
}

TEST(PageOrigin, WebAddressesAreHttpAndHttpsOnly) {
  struct Case {
    const char* url;
    bool web;
  };
  // The scheme is matched without regard to case, and only a colon is needed after it, so "Http:x"
  // counts. "https" alone, a look-alike scheme and a scheme-relative address do not.
  const Case cases[] = {
      {"https://ambrook.com/downloads/", true},
      {"http://127.0.0.1:8080/", true},
      {"HTTPS://ambrook.com/", true},
      {"Http:x", true},
      {"ftp://ambrook.com/", false},
      {"file:///etc/passwd", false},
      {"ambrook://localhost/index.html", false},
      {"about:blank", false},
      {"javascript:alert(1)", false},
      {"data:text/html,x", false},
      {"httpx://ambrook.com/", false},
      {"https", false},
      {"//ambrook.com/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(is_web_url(c.url), c.web);
  }
}

// A leading slash in the path is not doubled, and an empty path gives the root of the local page
// address.
TEST(PageOrigin, PageUrlOfAPath) {
  EXPECT_EQ(page_url("index.html"), "ambrook://localhost/index.html");
  EXPECT_EQ(page_url("/assets/a.png"), "ambrook://localhost/assets/a.png");
  EXPECT_EQ(page_url(""), "ambrook://localhost/");
}

TEST(ReplyEnvelope, SettlesThePromiseWithTheExactValue) {
  struct Case {
    const char* name;
    ReplyOutcome outcome;
    nlohmann::json envelope;
  };
  // A success is parsed as JSON and placed under ok; an error value goes under err as it is. A
  // success that is not exactly one valid JSON value, including bad UTF-8, two values or an empty
  // string, becomes a fixed err message instead of reaching the page.
  const Case cases[] = {
      {"text", ReplyOutcome("\"1.2.0\""), {{"ok", "1.2.0"}}},
      {"null", ReplyOutcome("null"), {{"ok", nullptr}}},
      {"list",
       ReplyOutcome(R"([{"changelog":"","filename":"a.zip","version":"1"}])"),
       {{"ok",
         nlohmann::json::array({{{"changelog", ""}, {"filename", "a.zip"}, {"version", "1"}}})}}},
      {"error text",
       ReplyOutcome(std::unexpected(nlohmann::json("Command x not found"))),
       {{"err", "Command x not found"}}},
      {"error object",
       ReplyOutcome(std::unexpected(nlohmann::json{{"code", 1}})),
       {{"err", {{"code", 1}}}}},
      {"text with escapes and non-ASCII",
       ReplyOutcome("\"a\\\"b\\n\xC3\xA9\\u00e9\""),
       {{"ok", "a\"b\n\xC3\xA9\xC3\xA9"}}},
      {"JSON with white space",
       ReplyOutcome(" [1, {\"a\" : true}]\n"),
       {{"ok", {1, {{"a", true}}}}}},
      {"success that is no JSON",
       ReplyOutcome("{oops"),
       {{"err", "JSON error: the reply is not JSON"}}},
      {"two JSON values", ReplyOutcome("1 2"), {{"err", "JSON error: the reply is not JSON"}}},
      {"success with bad UTF-8",
       ReplyOutcome("\"\xFF\""),
       {{"err", "JSON error: the reply is not JSON"}}},
      {"empty success", ReplyOutcome(""), {{"err", "JSON error: the reply is not JSON"}}},
      {"value written by the JSON writer",
       ReplyOutcome(SuccessJson::written({{"version", "1.2.0"}, {"list", {1, "\xC3\xA9"}}})),
       {{"ok", {{"version", "1.2.0"}, {"list", {1, "\xC3\xA9"}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nlohmann::json::parse(reply_envelope(c.outcome)), c.envelope);
  }
}

// A fresh builder has no plugins and no page scripts, and its handler declines the call it is
// given by returning false.
TEST(AppBuilder, DefaultHandlerTakesNoCall) {
  AppBuilder builder = create_app_builder();
  EXPECT_TRUE(builder.plugins.empty());
  EXPECT_TRUE(builder.page_scripts.empty());
  CommandCall call;
  call.command = "get_installed_ofx_version";
  EXPECT_FALSE(builder.command_handler(std::move(call)));
}

// The weak pointer shows that replacing the handler destroys the old one along with the state it
// captured.
TEST(AppBuilder, SetCommandHandlerReplacesAndReleasesTheOldOne) {
  auto old_state = std::make_shared<int>(0);
  std::weak_ptr<int> watch = old_state;
  AppBuilder builder = set_command_handler(
      create_app_builder(), [state = std::move(old_state)](CommandCall) { return false; });
  builder = set_command_handler(std::move(builder), [](CommandCall) { return true; });
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(builder.command_handler(CommandCall{}));
}

// opener_plugin(true) adds the link-click script as a page script next to the plugin;
// opener_plugin(false) adds the plugin alone.
TEST(AppBuilder, OpenerAddsItsPluginAndTheLinkClickScriptOnlyWhenSwitchedOn) {
  AppBuilder with_clicks = register_plugin(create_app_builder(), opener_plugin(true));
  ASSERT_EQ(with_clicks.plugins.size(), 1u);
  EXPECT_EQ(with_clicks.plugins[0]->name(), "opener");
  ASSERT_EQ(with_clicks.page_scripts.size(), 1u);
  EXPECT_EQ(with_clicks.page_scripts[0], link_click_script());

  AppBuilder without_clicks = register_plugin(create_app_builder(), opener_plugin(false));
  EXPECT_EQ(without_clicks.plugins.size(), 1u);
  EXPECT_TRUE(without_clicks.page_scripts.empty());
}

// Checks only that each embedded bundle contains a marker it must hold, such as the bridge
// handler's name or the opener command the link script calls.
TEST(ScriptApi, BundlesAreEmbedded) {
  EXPECT_NE(core_script_api().find("__APP_SHELL__"), std::string_view::npos);
  EXPECT_NE(core_script_api().find(kBridgeHandlerName), std::string_view::npos);
  EXPECT_NE(opener_script_api().find("openUrl"), std::string_view::npos);
  EXPECT_NE(link_click_script().find("plugin:opener|open_url"), std::string_view::npos);
}

}  // namespace
}  // namespace ambrook
