#include "shell/call_router.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/access/access_authority.h"
#include "shell/opener/url_opener.h"

namespace ambrook {
namespace {

// What a call came back with: the success's JSON text or the error value.
struct Answer {
  // Set by the reply callback, and route() expects it, so a call the router leaves unanswered
  // shows up as a failure rather than as a comparison against an unset outcome.
  bool answered = false;
  ReplyOutcome outcome;
};

// The reply lambda holds answer by reference, so answer must outlive every use of the reply. That
// includes a reply that a handler keeps and answers later, as in LeavesATakenCallToTheHandler.
CommandCall make_call(std::string command, nlohmann::json payload, Answer& answer) {
  CommandCall call;
  call.command = std::move(command);
  call.payload = std::move(payload);
  call.reply = CommandReply([&answer](ReplyOutcome outcome) {
    answer.answered = true;
    answer.outcome = std::move(outcome);
  });
  return call;
}

// Stands in for a registered component of the shell: records what reaches it.
class RecordingPlugin final : public Plugin {
 public:
  explicit RecordingPlugin(std::vector<std::string>& seen) : seen_(seen) {}
  // The router matches this name against the part of a command between "plugin:" and "|". So
  // "plugin:window|inner_size" arrives here with command "inner_size", as the table's expected
  // "plugin inner_size entries=1" shows.
  std::string_view name() const override { return "window"; }
  void handle(std::string_view command, CommandCall call, const AccessAuthority&) override {
    // Records the command together with how many permission entries the router attached; an
    // allowed inner_size call is expected to carry exactly one.
    seen_.push_back(std::string(command) +
                    " entries=" + std::to_string(call.permission_entries.size()));
    call.reply.answer("\"window\"");
  }

 private:
  std::vector<std::string>& seen_;
};

class CallRouterTest : public testing::Test {
 protected:
  // The opener's open function records each URL and fails only when open_fails_ is set, so no
  // desktop program is ever started by these tests.
  CallRouterTest() : rules_(build_access_authority()) {
    plugins_.push_back(
        make_url_opener([this](std::string_view url) -> std::expected<void, std::string> {
          opened_.emplace_back(url);
          if (open_fails_) return std::unexpected("no program for this url");
          return {};
        }));
    plugins_.push_back(std::make_unique<RecordingPlugin>(plugin_calls_));
    // Takes the program's one command that these tests call, as dispatch does.
    handler_ = [this](CommandCall call) {
      handled_.push_back(call.command);
      // The name is recorded before deciding, so the table can see the handler was consulted even
      // for a command it declines. Returning false makes the router refuse with "Command <name>
      // not found".
      if (call.command != "fetch_ofx_versions") return false;
      call.reply.answer("\"handled\"");
      return true;
    };
  }

  // Routes one call with the fixture's rules, plugins and handler; origin defaults to the main
  // window, which is the origin the rules accept in the table.
  Answer route(std::string command, nlohmann::json payload = nlohmann::json::object(),
               CallOrigin origin = main_window()) {
    Answer answer;
    route_page_call(make_call(std::move(command), std::move(payload), answer), origin, *rules_,
                    plugins_, handler_);
    EXPECT_TRUE(answer.answered);
    return answer;
  }

  // Both labels are "main" and local keeps its default; the allowed table cases rely on that
  // default counting as local, since only the remote origin sets it to false.
  static CallOrigin main_window() {
    CallOrigin origin;
    origin.window_label = origin.webview_label = "main";
    return origin;
  }

  std::unique_ptr<AccessAuthority> rules_;
  PluginTable plugins_;
  CommandHandler handler_;
  std::vector<std::string> opened_;
  std::vector<std::string> plugin_calls_;
  std::vector<std::string> handled_;
  bool open_fails_ = false;
};

// Builds the error side of a ReplyOutcome holding a JSON string, the form in which the router's
// refusals are compared.
ReplyOutcome refused(std::string text) { return std::unexpected(nlohmann::json(std::move(text))); }

TEST_F(CallRouterTest, ChecksEveryCallByTheProgramsRules) {
  CallOrigin remote = main_window();
  remote.local = false;
  remote.url = "https://elsewhere.example/index.html";
  CallOrigin capital_main = main_window();
  capital_main.window_label = capital_main.webview_label = "Main";
  const nlohmann::json no_args = nlohmann::json::object();

  struct Case {
    std::string command;
    nlohmann::json payload;
    CallOrigin origin;
    ReplyOutcome outcome;
    std::vector<std::string> reaches;  // what the window plugin, the handler or the opener saw
  };
  // Labels are case sensitive ("Main" is refused), as is the "plugin:" prefix: "Plugin:" falls
  // through to the handler. A trailing space makes a different, unknown command. The opener
  // accepts the https, http, mailto and tel URLs listed but refuses ftp and a capitalised scheme.
  // A "with" of null counts as absent, while a named program, a missing url or a non-string with
  // is refused with the exact texts shown.
  const Case cases[] = {
      {"plugin:window|inner_size",
       no_args,
       main_window(),
       "\"window\"",
       {"plugin inner_size entries=1"}},
      {"plugin:window|set_title",
       no_args,
       main_window(),
       refused("Command plugin:window|set_title not allowed by ACL"),
       {}},
      {"plugin:opener|open_path",
       {{"path", "/tmp"}},
       main_window(),
       refused("Command plugin:opener|open_path not allowed by ACL"),
       {}},
      {"plugin:window|inner_size",
       no_args,
       capital_main,
       refused("Command plugin:window|inner_size not allowed by ACL"),
       {}},
      {"plugin:window|inner_size",
       no_args,
       remote,
       refused("Command plugin:window|inner_size not allowed by ACL"),
       {}},
      {"plugin:menu|new", no_args, main_window(), refused("plugin menu not found"), {}},
      {"Plugin:window|inner_size",
       no_args,
       main_window(),
       refused("Command Plugin:window|inner_size not found"),
       {"handler Plugin:window|inner_size"}},
      {"fetch_ofx_versions", no_args, main_window(), "\"handled\"", {"handler fetch_ofx_versions"}},
      {"fetch_ofx_versions",
       no_args,
       remote,
       refused("Command fetch_ofx_versions not allowed by ACL"),
       {}},
      {"fetch_ofx_versions ",
       no_args,
       main_window(),
       refused("Command fetch_ofx_versions  not found"),
       {"handler fetch_ofx_versions "}},
      {"plugin:opener|open_url",
       {{"url", "https://example.org/a"}},
       main_window(),
       "null",
       {"open https://example.org/a"}},
      {"plugin:opener|open_url",
       {{"url", "http://example.org"}},
       main_window(),
       "null",
       {"open http://example.org"}},
      {"plugin:opener|open_url",
       {{"url", "mailto:someone@example.org"}},
       main_window(),
       "null",
       {"open mailto:someone@example.org"}},
      {"plugin:opener|open_url",
       {{"url", "tel:+491234"}},
       main_window(),
       "null",
       {"open tel:+491234"}},
      {"plugin:opener|open_url", {{"url", "mailto:"}}, main_window(), "null", {"open mailto:"}},
      {"plugin:opener|open_url",
       {{"url", "ftp://x"}},
       main_window(),
       refused("Not allowed to open url ftp://x"),
       {}},
      {"plugin:opener|open_url",
       {{"url", "HTTPS://example.org"}},
       main_window(),
       refused("Not allowed to open url HTTPS://example.org"),
       {}},
      {"plugin:opener|open_url",
       {{"url", "https://example.org"}, {"with", "firefox"}},
       main_window(),
       refused("Not allowed to open url https://example.org with firefox"),
       {}},
      {"plugin:opener|open_url",
       {{"url", "https://example.org"}, {"with", nullptr}},
       main_window(),
       "null",
       {"open https://example.org"}},
      {"plugin:opener|open_url",
       {{"url", "https://example.org"}},
       remote,
       refused("Command plugin:opener|open_url not allowed by ACL"),
       {}},
      {"plugin:opener|open_url",
       no_args,
       main_window(),
       refused("invalid args `url` for command `open_url`: command open_url missing required key "
               "url"),
       {}},
      {"plugin:opener|open_url",
       {{"url", "https://example.org"}, {"with", 7}},
       main_window(),
       refused("invalid args `with` for command `open_url`: invalid type: integer `7`, expected a "
               "string"),
       {}},
  };
  // All three records are cleared before each call, so reaches lists only what this call touched.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << ' ' << c.payload.dump() << " from "
                                    << c.origin.window_label << (c.origin.local ? "" : " remote"));
    plugin_calls_.clear();
    handled_.clear();
    opened_.clear();
    Answer answer = route(c.command, c.payload, c.origin);
    EXPECT_EQ(answer.outcome, c.outcome);
    std::vector<std::string> reached;
    // The order of these three loops, plugin then handler then opener, fixes the order each case's
    // reaches must be written in.
    for (const auto& call : plugin_calls_) reached.push_back("plugin " + call);
    for (const auto& name : handled_) reached.push_back("handler " + name);
    for (const auto& url : opened_) reached.push_back("open " + url);
    EXPECT_EQ(reached, c.reaches);
  }
}

// With the plugin table empty, a call the rules would allow is refused for lack of a plugin named
// "opener" rather than by the ACL.
TEST_F(CallRouterTest, RefusesWhenNoPluginIsRegisteredByThatName) {
  plugins_.clear();
  EXPECT_EQ(route("plugin:opener|open_url", {{"url", "https://example.org"}}).outcome,
            refused("plugin opener not found"));
}

TEST_F(CallRouterTest, AnEmptyHandlerSlotTakesNoCall) {
  // A null handler slot is treated like a handler that returns false: the router refuses with "not
  // found".
  handler_ = nullptr;
  EXPECT_EQ(route("fetch_ofx_versions").outcome, refused("Command fetch_ofx_versions not found"));
}

// A handler that returns true owns the reply, so the router must not answer in its place. The
// answer arrives only when the kept reply is used.
TEST_F(CallRouterTest, LeavesATakenCallToTheHandler) {
  CommandReply kept;
  handler_ = [&kept](CommandCall call) {
    kept = std::move(call.reply);
    return true;
  };
  Answer answer;
  route_page_call(make_call("install_ofx", nlohmann::json::object(), answer), main_window(),
                  *rules_, plugins_, handler_);
  EXPECT_FALSE(answer.answered);
  kept.answer("\"done\"");
  EXPECT_TRUE(answer.answered);
  EXPECT_EQ(answer.outcome, ReplyOutcome("\"done\""));
}

// The opener's error text becomes the refusal unchanged.
TEST_F(CallRouterTest, ReportsTheDesktopsFailureToOpen) {
  open_fails_ = true;
  EXPECT_EQ(route("plugin:opener|open_url", {{"url", "https://example.org"}}).outcome,
            refused("no program for this url"));
}

TEST_F(CallRouterTest, RevealOpensTheFolderThatHoldsTheItem) {
  namespace fs = std::filesystem;
  // The folder name holds a non-ASCII character, so the expected URL depends on file_url_of's
  // encoding. The item file and the inner subfolder, even given with a trailing slash, each open
  // the folder that holds them.
  fs::path folder = fs::path(testing::TempDir()) / "reveal test ä";
  fs::create_directories(folder / "inner");
  std::ofstream(folder / "item.txt") << "x";
  std::string folder_url = file_url_of(folder.string());

  struct Case {
    std::string path;
    ReplyOutcome outcome;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {(folder / "item.txt").string(), "null", {folder_url}},
      {(folder / "inner").string() + "/", "null", {folder_url}},
      {(folder / "missing.txt").string(),
       refused("Failed to reveal " + (folder / "missing.txt").string() +
               ": no such file or folder"),
       {}},
      {"relative/item.txt",
       refused("Failed to reveal relative/item.txt: the path is not absolute"),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    opened_.clear();
    EXPECT_EQ(route("plugin:opener|reveal_item_in_dir", {{"path", c.path}}).outcome, c.outcome);
    EXPECT_EQ(opened_, c.opened);
  }
  // EXPECT failures do not leave the test early, so the folder is removed even when a case fails.
  fs::remove_all(folder);
}

TEST_F(CallRouterTest, NeverStartsAProgramThatThePageNames) {
  // The capability is rebuilt here so its scopes can be edited before it replaces the fixture's
  // rules.
  auto capability = resolve_access_grant(shell_permission_manifests(), program_access_grant());
  ASSERT_TRUE(capability.has_value()) << capability.error();
  // This rule lets the ACL and URL rules accept a request naming "viewer". The refusal that
  // follows must therefore come from the opener itself, and nothing is opened.
  capability->global_scopes["opener"].allow.push_back({{"url", "https://*"}, {"with", "viewer"}});
  rules_ = std::make_unique<AccessAuthority>(std::move(*capability));
  EXPECT_EQ(
      route("plugin:opener|open_url", {{"url", "https://example.org"}, {"with", "viewer"}}).outcome,
      refused("Failed to open https://example.org with viewer: only the default program can "
              "open a url"));
  EXPECT_TRUE(opened_.empty());
}

TEST(FileUrl, EncodesWhatAUrlPathCannotHold) {
  struct Case {
    std::string_view path, url;
  };
  const Case cases[] = {
      {"/tmp/a", "file:///tmp/a"},
      {"/tmp/a b/100%", "file:///tmp/a%20b/100%25"},
      {"/home/\xc3\xa4/#?", "file:///home/%C3%A4/%23%3F"},
      {"/", "file:///"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(file_url_of(c.path), c.url);
  }
}

}  // namespace
}  // namespace ambrook
