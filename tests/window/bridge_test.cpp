// The script bridge through a page in the real web view (needs a display).
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "shell/access/access_authority.h"
#include "shell/gtk/app_window.h"
#include "shell/gtk/compat.h"
#include "shell/gtk/page_scheme.h"
#include "shell/opener/url_opener.h"
#include "shell/page_bridge.h"
#include "shell/script_api.h"

namespace ambrook::gtk {
namespace {

using namespace std::chrono_literals;

// This page is served for every path except the two binary files and strict.html, and the refusal
// test loads it under a foreign origin. It holds no script, so whatever runs in it comes from the
// shell's page scripts or from the test.
constexpr char kTestPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>bridge</title></head>"
    "<body><p>bridge</p></body></html>";

// What the command handler saw, for the main thread to read after a call.
struct Seen {
  // Guards commands, which the handler appends to while the tests clear and read it. A test clears
  // it first, so an empty list afterwards proves no call reached the handler.
  std::mutex mutex;
  std::vector<std::string> commands;
};

// Runs the main loop until the condition holds or the time is up.
bool run_until_done(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
  // Polls the default main context without blocking, so web view callbacks run on this thread.
  // When no event was dispatched it sleeps a millisecond instead of spinning.
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) {
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(1ms);
  }
  // Asks once more, so a condition met on the last iteration, right at the deadline, still counts
  // as success.
  return done();
}

// The flag is taken by reference so the lambda sees the writes that callbacks make during the
// loop; a copy would never change.
bool run_until(const bool& flag, std::chrono::milliseconds limit = 15s) {
  return run_until_done([&flag] { return flag; }, limit);
}

// The test handler: "echo" answers its arguments from a worker thread,
// "bytes" the raw bytes it got, "fail" an error, "drop" never; others are not taken.
bool handle(Seen& seen, CommandCall call) {
  {
    // Every command is recorded before dispatch, including those the handler declines, so an empty
    // list proves the bridge stopped a call before the handler.
    std::lock_guard lock(seen.mutex);
    seen.commands.push_back(call.command);
  }
  if (call.command == "echo") {
    // A payload that is not JSON (raw bytes) is echoed as the JSON string "bytes". The reply moves
    // into a detached thread, so the answer arrives after the handler returns and from another
    // thread; the fifty-call test relies on this.
    auto* args = std::get_if<nlohmann::json>(&call.payload);
    std::thread([reply = std::move(call.reply),
                 text = args ? args->dump() : "\"bytes\""]() mutable {
      reply.answer(text);
    }).detach();
    return true;
  }
  if (call.command == "bytes") {
    auto* raw = std::get_if<RawBytes>(&call.payload);
    // Raw bytes come back as an array of numbers, for example 0, 1, 254, 255. A JSON payload such
    // as [1, 2] is answered with the string "not bytes".
    nlohmann::json answer = raw ? nlohmann::json(raw->bytes) : nlohmann::json("not bytes");
    call.reply.answer(answer.dump());
    return true;
  }
  if (call.command == "fail") {
    // An unexpected answer rejects the page's promise with this value, which the cases expect as
    // {"err": "it failed"}.
    call.reply.answer(std::unexpected(nlohmann::json("it failed")));
    return true;
  }
  // Taken but never answered: the reply goes out of scope unanswered, and the page's promise is
  // expected to reject with "Command drop was not answered".
  if (call.command == "drop") return true;
  // False means the command was not taken; the cases then expect the bridge to reject with
  // "Command NAME not found".
  return false;
}

// The test's page files: a binary file, a page with a policy, and the page for every other path.
SchemeResponse serve_test_files(std::string_view url) {
  std::string_view page = kTestPage;
  std::vector<std::uint8_t> html(page.begin(), page.end());
  // Matched on the whole URL, so every other path, index.html included, falls through to the plain
  // page.
  if (url == "ambrook://localhost/data.bin")
    return {
        // The extra header and the 0 and 255 bytes let the fetch test check that headers and byte
        // values pass through unchanged.
        200, {{"Content-Type", "application/octet-stream"}, {"X-Test", "kept"}}, {0, 1, 0, 255}};
  if (url == "ambrook://localhost/missing.bin")
    return {404, {{"Content-Type", "text/plain"}}, {'n', 'o'}};
  // This policy allows only same-origin scripts, which forbids eval. The policy test uses it to
  // show that headers from the scheme reach the page.
  if (url == "ambrook://localhost/strict.html")
    return {200,
            {{"Content-Type", "text/html"}, {"Content-Security-Policy", "script-src 'self'"}},
            html};
  return {200, {{"Content-Type", "text/html"}}, html};
}

class BridgeTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One window and one web view serve the whole suite, so a missing display fails every test
    // here.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    shell_ = new ShellState;
    // The lambda captures nothing; it reaches the static seen_, the only state the handler shares
    // with the tests.
    shell_->command_handler = [](CommandCall call) { return handle(seen_, std::move(call)); };
    // The opener records each URL and reports success instead of launching anything, so tests can
    // check exactly what would have reached the desktop.
    shell_->plugins.push_back(make_url_opener([](std::string_view url) {
      opened_.emplace_back(url);
      return std::expected<void, std::string>();
    }));
    // These are the program's own access rules, so every ACL refusal in these tests comes from the
    // same rules the program uses.
    shell_->access_rules = build_access_authority();
    shell_->page_server = serve_test_files;
    // These scripts provide window.__APP_SHELL__, its openUrl and the link-click handling that the
    // tests call into.
    shell_->page_scripts = {std::string(core_script_api()), std::string(opener_script_api()),
                            std::string(link_click_script())};
    // The scheme is registered on the context before the window exists, so serve_test_files can
    // already answer the window's first load.
    WebKitWebContext* web_context = webkit_web_context_new_ephemeral();
    register_page_scheme(web_context, shell_->page_server);

    WindowSettings settings;
    settings.title = "bridge test";
    RgbaImage icon{1, 1, {0, 0, 0, 255}};
    auto window = create_app_window(web_context, settings, icon, *shell_);
    ASSERT_TRUE(window.has_value()) << window.error();
    web_view_ = window->web_view;
    // Connected before the first wait, so the end of the window's first load is seen.
    g_signal_connect(web_view_, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    ASSERT_TRUE(wait_for_load());
  }

  // Only the final load event sets the flag; started, redirected and committed events are ignored.
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) loaded_ = true;
  }

  static bool wait_for_load() {
    bool ok = run_until(loaded_);
    // Reset after each wait, so the next wait needs a fresh finish and cannot pass on an old one.
    loaded_ = false;
    return ok;
  }

  // Runs the body of an async function in the page and gives its result as JSON text.
  static std::string in_page(const std::string& body) { return in_view(web_view_, body); }

  // The body runs as the body of an async JavaScript function, so it may await and return. The
  // callback stores the result as text in the local Result while run_until spins the loop. A
  // thrown error comes back as "script error: ..." and a missing answer after 15 s as "timed out",
  // so a comparison fails visibly.
  static std::string in_view(WebKitWebView* web_view, const std::string& body) {
    struct Result {
      bool done = false;
      std::string text;
    } result;
    // The -1 marks the body as NUL-terminated; no arguments, world, source URI or cancellable are
    // given.
    webkit_web_view_call_async_javascript_function(
        web_view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* async, gpointer data) {
          auto& out = *static_cast<Result*>(data);
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), async, &error);
          if (value) {
            // The result value is turned into a string, so a returned string comes back as its
            // plain text, not as quoted JSON.
            char* text = jsc_value_to_string(value);
            out.text = text;
            g_free(text);
            g_object_unref(value);
          } else {
            out.text = std::string("script error: ") + error->message;
            g_error_free(error);
          }
          out.done = true;
        },
        &result);
    if (!run_until(result.done)) return "timed out";
    return result.text;
  }

  // The settled value of invoke(...), as {"ok":VALUE} or {"err":VALUE}.
  static nlohmann::json invoke(const std::string& arguments) {
    // Both fulfilment and rejection become JSON text, so a test sees which way a call settled and
    // with what value.
    std::string text = in_page("return window.__APP_SHELL__.invoke(" + arguments +
                               ").then(v => JSON.stringify({ok: v}),"
                               " e => JSON.stringify({err: e}));");
    // Parsed without exceptions. Text that is not JSON, such as "timed out" or a script error, is
    // returned as a JSON string so the failing comparison shows it.
    auto json = nlohmann::json::parse(text, nullptr, false);
    return json.is_discarded() ? nlohmann::json(text) : json;
  }

  // Static, so the capture-free callbacks and SetUpTestSuite can reach them; all tests share one
  // shell, one window and one page.
  static inline Seen seen_;
  static inline std::vector<std::string> opened_;  // by the opener, on the main thread
  static inline ShellState* shell_ = nullptr;
  static inline WebKitWebView* web_view_ = nullptr;
  static inline bool loaded_ = false;
};

// An absent argument reaches the handler as an empty object, and an explicit null as null. Names
// match exactly: "ECHO" and "echo " are not found, and the trailing space shows in the message as
// a double space.
TEST_F(BridgeTest, CallsSettleWithTheHandlersAnswer) {
  struct Case {
    const char* arguments;
    nlohmann::json settled;
  };
  const Case cases[] = {
      {R"("echo", {"serverUrl": "https://example.com", "n": 7})",
       {{"ok", {{"serverUrl", "https://example.com"}, {"n", 7}}}}},
      {R"("echo")", {{"ok", nlohmann::json::object()}}},
      {R"("echo", null)", {{"ok", nullptr}}},
      {R"("echo", [1, "two"])", {{"ok", {1, "two"}}}},
      {R"("fail", {})", {{"err", "it failed"}}},
      {R"("drop", {})", {{"err", "Command drop was not answered"}}},
      {R"("nothing_here", {})", {{"err", "Command nothing_here not found"}}},
      {R"("ECHO", {})", {{"err", "Command ECHO not found"}}},
      {R"("echo ", {})", {{"err", "Command echo  not found"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(invoke(c.arguments), c.settled);
  }
}

// Typed arrays, ArrayBuffers and DataViews reach the handler as raw bytes covering only the view's
// window: subarray(1, 3) gives 2, 3, and the DataView from offset 2 gives 7. Uint16Array([258])
// holds 0x0102 and is expected as 2, 1, low byte first. A plain array stays JSON.
TEST_F(BridgeTest, RawBytesReachTheHandlerAsBytes) {
  struct Case {
    const char* arguments;
    nlohmann::json settled;
  };
  const Case cases[] = {
      {R"("bytes", new Uint8Array([0, 1, 254, 255]))", {{"ok", {0, 1, 254, 255}}}},
      {R"("bytes", new Uint8Array([9, 8, 7]).buffer)", {{"ok", {9, 8, 7}}}},
      {R"("bytes", new Uint8Array([1, 2, 3, 4, 5]).subarray(1, 3))", {{"ok", {2, 3}}}},
      {R"("bytes", new Uint16Array([258]))", {{"ok", {2, 1}}}},
      {R"("bytes", new DataView(new Uint8Array([5, 6, 7]).buffer, 2))", {{"ok", {7}}}},
      {R"("bytes", new ArrayBuffer(0))", {{"ok", nlohmann::json::array()}}},
      {R"("bytes", [1, 2])", {{"ok", "not bytes"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(invoke(c.arguments), c.settled);
  }
}

// Fifty calls are in flight at once, and each is answered from its own thread in any order.
// Promise.all keeps call order, so the result is 0 to 49 only if each answer reached its own call.
TEST_F(BridgeTest, ManyCallsInFlightEachGetTheirOwnAnswer) {
  std::string text = in_page(
      "const calls = [];"
      "for (let i = 0; i < 50; i++) calls.push(window.__APP_SHELL__.invoke('echo', {i}));"
      "const answers = await Promise.all(calls);"
      "return JSON.stringify(answers.map(a => a.i));");
  nlohmann::json expected = nlohmann::json::array();
  for (int i = 0; i < 50; ++i) expected.push_back(i);
  EXPECT_EQ(nlohmann::json::parse(text, nullptr, false), expected) << text;
}

// Calls pass the access rules before the opener. An https URL reaches the opener and settles null.
// An ftp URL and a mailto with an app are refused. An unknown window-plugin command is refused by
// the ACL rather than not found, and a capitalised plugin prefix is not found.
TEST_F(BridgeTest, BuiltInCallsPassTheAccessRulesToTheOpener) {
  struct Case {
    const char* call;
    nlohmann::json settled;
    const char* opened;  // what reached the desktop, if anything
  };
  const Case cases[] = {
      {R"(window.__APP_SHELL__.openUrl("https://example.com/download"))",
       {{"ok", nullptr}},
       "https://example.com/download"},
      {R"(window.__APP_SHELL__.openUrl("ftp://example.com/x"))",
       {{"err", "Not allowed to open url ftp://example.com/x"}},
       nullptr},
      {R"(window.__APP_SHELL__.invoke("plugin:opener|open_url", {url: "mailto:", with: "mail"}))",
       {{"err", "Not allowed to open url mailto: with mail"}},
       nullptr},
      {R"(window.__APP_SHELL__.invoke("plugin:window|no_such_command", {}))",
       {{"err", "Command plugin:window|no_such_command not allowed by ACL"}},
       nullptr},
      {R"(window.__APP_SHELL__.invoke("Plugin:opener|open_url", {url: "https://example.com"}))",
       {{"err", "Command Plugin:opener|open_url not found"}},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    opened_.clear();
    std::string text =
        in_page(std::string("return ") + c.call +
                ".then(v => JSON.stringify({ok: v}), e => JSON.stringify({err: e}));");
    EXPECT_EQ(nlohmann::json::parse(text, nullptr, false), c.settled) << text;
    EXPECT_EQ(opened_, c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
  }
}

// Clicks on links, with the opener's invoke watched; the web view never navigates.
TEST_F(BridgeTest, LinkClicksThatWouldOpenANewWindowGoToTheOpener) {
  // The page swaps invoke for a recorder, so the shell's link handling calls it instead of the
  // real bridge. The page's own click listener on window cancels navigation after the shell has
  // seen the event. Each case adds a link, clicks it (or its inner span) and records the last
  // invoke, if any.
  std::string text = in_page(R"JS(
    const opened = [];
    window.__APP_SHELL__.invoke = (command, args) => { opened.push([command, args.url]); return Promise.resolve(null); };
    window.addEventListener('click', (e) => e.preventDefault());  // after the shell's handler
    const cases = [
      ['https _blank', '<a href="https://example.com/a" target="_blank">x</a>', {}],
      ['http with ctrl', '<a href="http://example.com/b">x</a>', {ctrlKey: true}],
      ['mailto with shift', '<a href="mailto:someone@example.com">x</a>', {shiftKey: true}],
      ['tel _blank', '<a href="tel:123" target="_blank">x</a>', {}],
      ['inner element', '<a href="https://example.com/c" target="_blank"><span>x</span></a>', {}],
      ['plain click', '<a href="https://example.com/d">x</a>', {}],
      ['file _blank', '<a href="file:///tmp/x" target="_blank">x</a>', {}],
      ['meta held', '<a href="https://example.com/e" target="_blank">x</a>', {metaKey: true}],
      ['alt held', '<a href="https://example.com/f" target="_blank">x</a>', {altKey: true}],
      ['middle button', '<a href="https://example.com/g" target="_blank">x</a>', {button: 1}],
      ['no href', '<a target="_blank">x</a>', {}],
      ['cancelled by the page', '<a href="https://example.com/h" target="_blank" id="cancel">x</a>', {}],
    ];
    const results = {};
    for (const [name, html, init] of cases) {
      const holder = document.createElement('div');
      holder.innerHTML = html;
      document.body.append(holder);
      const link = holder.querySelector('a');
      if (link.id === 'cancel') link.addEventListener('click', (e) => e.preventDefault());
      const target = link.querySelector('span') || link;
      const before = opened.length;
      const event = new MouseEvent('click', Object.assign({bubbles: true, cancelable: true, composed: true}, init));
      target.dispatchEvent(event);
      results[name] = opened.length > before ? opened[opened.length - 1] : null;
      holder.remove();
    }
    return JSON.stringify(results);
  )JS");
  nlohmann::json results = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(results.is_discarded()) << text;
  struct Case {
    const char* name;
    nlohmann::json opened;
  };
  // The JSON null that results holds for a link that opened nothing.
  const nlohmann::json none = nullptr;
  // New-window clicks on http, https, mailto and tel links go to the opener. Plain clicks, file
  // links, meta or alt held, the middle button, a link without href and a click the page cancels
  // open nothing.
  const Case cases[] = {
      {"https _blank", {"plugin:opener|open_url", "https://example.com/a"}},
      {"http with ctrl", {"plugin:opener|open_url", "http://example.com/b"}},
      {"mailto with shift", {"plugin:opener|open_url", "mailto:someone@example.com"}},
      {"tel _blank", {"plugin:opener|open_url", "tel:123"}},
      {"inner element", {"plugin:opener|open_url", "https://example.com/c"}},
      {"plain click", none},
      {"file _blank", none},
      {"meta held", none},
      {"alt held", none},
      {"middle button", none},
      {"no href", none},
      {"cancelled by the page", none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(results[c.name], c.opened);
  }
  // The reload restores the real invoke that the page script replaced, so later tests talk to the
  // bridge again.
  ASSERT_EQ(in_page("location.reload(); return 'reloading';"), "reloading");
  ASSERT_TRUE(wait_for_load());
}

// A fetch through the page scheme sees the status, Content-Type, the custom header and the bytes
// exactly as served. missing.bin has no X-Test header, so it reads null, and its body "no" reads
// as 110, 111.
TEST_F(BridgeTest, PageSchemeSendsStatusHeadersAndBytesAsServed) {
  std::string text = in_page(R"JS(
    const answers = [];
    for (const path of ['/data.bin', '/missing.bin']) {
      const response = await fetch(path);
      answers.push({status: response.status, type: response.headers.get('content-type'),
                    test: response.headers.get('x-test'),
                    bytes: [...new Uint8Array(await response.arrayBuffer())]});
    }
    return JSON.stringify(answers);
  )JS");
  EXPECT_EQ(nlohmann::json::parse(text, nullptr, false), nlohmann::json::parse(R"([
              {"status": 200, "type": "application/octet-stream", "test": "kept", "bytes": [0, 1, 0, 255]},
              {"status": 404, "type": "text/plain", "test": null, "bytes": [110, 111]}])"))
      << text;
}

// eval runs on the default page, which has no policy, and is blocked on strict.html, so the
// scheme's Content-Security-Policy header took effect. The bridge must still answer there, and the
// last load returns the view to index.html for the tests after it.
TEST_F(BridgeTest, PagePolicyFromTheSchemeIsApplied) {
  const char* probe = "try { eval('1'); return 'eval ran'; } catch (e) { return 'eval blocked'; }";
  EXPECT_EQ(in_page(probe), "eval ran");
  webkit_web_view_load_uri(web_view_, "ambrook://localhost/strict.html");
  ASSERT_TRUE(wait_for_load());
  EXPECT_EQ(in_page(probe), "eval blocked");
  EXPECT_EQ(invoke(R"("echo", {"still": "bridged"})"),
            nlohmann::json({{"ok", {{"still", "bridged"}}}}));
  webkit_web_view_load_uri(web_view_, "ambrook://localhost/index.html");
  ASSERT_TRUE(wait_for_load());
}

TEST_F(BridgeTest, PageFromAnotherOriginIsRefused) {
  // The page text is the same, but a loopback HTTP base URI gives it another origin than the app
  // scheme.
  webkit_web_view_load_html(web_view_, kTestPage, "http://127.0.0.1:9/page.html");
  ASSERT_TRUE(wait_for_load());
  {
    std::lock_guard lock(seen_.mutex);
    seen_.commands.clear();
  }
  // From this origin the ACL refuses every command: the test's own, one the test handler lacks,
  // and the opener's. Neither the handler nor the opener sees anything.
  EXPECT_EQ(invoke(R"("echo", {})"), nlohmann::json({{"err", "Command echo not allowed by ACL"}}));
  EXPECT_EQ(invoke(R"("fetch_ofx_versions", {})"),
            nlohmann::json({{"err", "Command fetch_ofx_versions not allowed by ACL"}}));
  opened_.clear();
  EXPECT_EQ(invoke(R"("plugin:opener|open_url", {"url": "https://example.com"})"),
            nlohmann::json({{"err", "Command plugin:opener|open_url not allowed by ACL"}}));
  EXPECT_TRUE(opened_.empty());
  {
    std::lock_guard lock(seen_.mutex);
    EXPECT_TRUE(seen_.commands.empty());
  }
  webkit_web_view_load_uri(web_view_, "ambrook://localhost/index.html");
  ASSERT_TRUE(wait_for_load());
}

// The windows that pages opened: every top-level window but the shell's, with its web view.
std::vector<std::pair<GtkWindow*, WebKitWebView*>> opened_windows(WebKitWebView* shells_view) {
  std::vector<std::pair<GtkWindow*, WebKitWebView*>> found;
  // Only the list is freed below; the windows in it are not released.
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item; item = item->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    // The shell's own view is skipped by identity, so the result holds just the windows that pages
    // opened.
    if (child && WEBKIT_IS_WEB_VIEW(child) && WEBKIT_WEB_VIEW(child) != shells_view)
      found.emplace_back(GTK_WINDOW(item->data), WEBKIT_WEB_VIEW(child));
  }
  g_list_free(toplevels);
  return found;
}

// A loopback web server with one page, titled "Opened page".
class WebPage {
 public:
  WebPage() {
    server_.Get("/opened.html", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(
          "<!DOCTYPE html><html><head><title>Opened page</title></head><body>opened</body></html>",
          "text/html");
    });
    // The system picks the port on loopback. The bind happens before the thread starts, so url()
    // is valid as soon as the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  // stop ends listen_after_bind, which lets the join that follows return.
  ~WebPage() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/opened.html"; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// window.kept marks the shell's page, so the end of each round can show the page was neither
// reloaded nor navigated. counted is compared with open_windows to show that the opened window is
// not counted as the shell's.
TEST_F(BridgeTest, WebAddressesOpenInAPlainWindowThatReachesNoCommand) {
  WebPage page;
  ASSERT_EQ(in_page("window.kept = 'kept'; return window.kept;"), "kept");
  const int counted = shell_->open_windows;
  // As the page's download fall-back opens it, and as a page could with a handle on the window.
  for (const char* features : {"'noopener'", "''"}) {
    SCOPED_TRACE(features);
    {
      std::lock_guard lock(seen_.mutex);
      seen_.commands.clear();
    }
    // window.open gives the page null with and without noopener, so the page never holds a handle
    // on the new window.
    EXPECT_EQ(in_page("return String(window.open('" + page.url() + "', '_blank', " + features +
                      "));"),
              "null");
    // Waits for the title set by the loaded page, not just for the window, so the page has really
    // loaded from the local server.
    ASSERT_TRUE(run_until_done([&] {
      auto opened = opened_windows(web_view_);
      return opened.size() == 1 &&
             std::string_view(gtk_window_get_title(opened[0].first)) == "Opened page";
    })) << "no window titled by the opened page";
    auto [window, view] = opened_windows(web_view_)[0];
    EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(window)));
    EXPECT_TRUE(gtk_window_get_resizable(window));
    int width = 0, height = 0;
    gtk_window_get_default_size(window, &width, &height);
    // 1024 by 768 is the default size these opened windows are expected to get.
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_FALSE(webkit_settings_get_javascript_can_open_windows_automatically(
        webkit_web_view_get_settings(view)));
    EXPECT_EQ(webkit_web_view_get_context(view), webkit_web_view_get_context(web_view_));
    EXPECT_EQ(shell_->open_windows, counted) << "an opened window counts among the shell's";

    // None of the shell's page scripts, no script bridge, no handle on the opener.
    EXPECT_EQ(in_view(view,
                      std::string("return JSON.stringify([typeof window.__APP_SHELL__,"
                                  " typeof (window.webkit && window.webkit.messageHandlers &&"
                                  " window.webkit.messageHandlers['") +
                          kBridgeHandlerName + "']), window.opener]);"),
              R"(["undefined","undefined",null])");
    {
      std::lock_guard lock(seen_.mutex);
      EXPECT_TRUE(seen_.commands.empty());
    }

    // The user closes it; the shell's window and its page stay as they were.
    gtk_window_close(window);
    // Closing goes through the main loop, so the test spins it until the window is gone.
    EXPECT_TRUE(run_until_done([&] { return opened_windows(web_view_).empty(); }));
    EXPECT_EQ(shell_->open_windows, counted);
    EXPECT_EQ(in_page("return window.kept + ' ' + location.href;"),
              "kept ambrook://localhost/index.html");
  }
}

// None of these addresses may open a window, including about:blank, file, data and the app's own
// scheme.
TEST_F(BridgeTest, OtherAddressesOpenNoWindow) {
  const char* const addresses[] = {
      "",
      "about:blank",
      "ftp://127.0.0.1/x",
      "file:///etc/hostname",
      "data:text/html,<title>x</title>",
      "ambrook://localhost/index.html",
  };
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    EXPECT_EQ(in_page(std::string("return String(window.open('") + address + "', '_blank'));"),
              "null");
    // A condition that never holds just runs the loop for 200 ms, giving a window time to appear
    // before the check.
    run_until_done([] { return false; }, 200ms);
    EXPECT_TRUE(opened_windows(web_view_).empty());
  }
}

}  // namespace
}  // namespace ambrook::gtk
