// The shell's window on Windows with a fake web view: its look, its web view,
// the replies that reach the page on the window's thread, and closing it.
#include "shell/win32/app_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "fake_web_view.h"
#include "pump.h"
#include "shell/runtime.h"

namespace ambrook::win32 {
namespace {

using ::testing::ElementsAre;

// The program's window as its context describes it.
WindowSettings program_window() {
  // Size, minimum and maximum are all 800 by 1000 and resizing is off, which the look test checks
  // against the client area and frame style.
  WindowSettings window;
  window.title = "Ambrook Plugins";
  window.width = 800;
  window.height = 1000;
  window.min_width = 800;
  window.min_height = 1000;
  window.max_width = 800;
  window.max_height = 1000;
  window.resizable = false;
  return window;
}

// The colour pixels of an icon, top row first.
struct IconImage {
  // Compared with the defaulted operator==, so two images match only when width, height and every
  // pixel agree.
  LONG width = 0;
  LONG height = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const IconImage&) const = default;
};

// Gives an empty image for a null icon or a failed GetIconInfo. The negative biHeight asks
// GetDIBits for rows top first at 32 bits per pixel, so a 32 by 32 icon fills 1024 values.
// GetIconInfo hands back bitmaps the caller must delete, which happens at the end.
IconImage image_of(HICON icon) {
  IconImage image;
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return image;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  image.width = bitmap.bmWidth;
  image.height = bitmap.bmHeight;
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = bitmap.bmWidth;
  format.bmiHeader.biHeight = -bitmap.bmHeight;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  image.pixels.resize(static_cast<std::size_t>(bitmap.bmWidth) * bitmap.bmHeight);
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(bitmap.bmHeight), image.pixels.data(),
            &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return image;
}

// Loads the program's icon resource at the requested size so it can be compared pixel by pixel
// with the window class's icons; the loaded icon is destroyed after reading.
IconImage resource_icon(int size) {
  auto* icon =
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId),
                                    IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  IconImage image = image_of(icon);
  if (icon) DestroyIcon(icon);
  return image;
}

std::wstring title_of(HWND window) {
  // The buffer holds 255 characters plus the terminator; a longer title would be cut.
  wchar_t title[256] = {};
  GetWindowTextW(window, title, 256);
  return title;
}

class AppWindowTest : public ::testing::Test {
 protected:
  // Registers the window class once for the whole suite, since every window the tests create uses
  // it.
  static void SetUpTestSuite() {
    auto registered = register_window_class();
    ASSERT_TRUE(registered) << registered.error();
  }

  // Each test gets fresh access rules and two page scripts whose order the web view test checks.
  // It also gets a page server that answers every request with an empty SchemeResponse.
  void SetUp() override {
    shell_.access_rules = build_access_authority();
    shell_.page_scripts = {"window.first = 1;", "window.second = 2;"};
    shell_.page_server = [](std::string_view) { return SchemeResponse{}; };
  }

  // A failed create is reported and gives null, so callers can ASSERT on the pointer.
  std::unique_ptr<AppWindow> open(const WindowSettings& settings = program_window()) {
    auto window = AppWindow::create(settings, shell_, web_views_);
    EXPECT_TRUE(window) << window.error();
    return window ? std::move(*window) : nullptr;
  }

  // A page call from the program's own page, or from the address given.
  void call_from_page(std::uint64_t id, std::string message,
                      std::string page_url = "ambrook://localhost/index.html") {
    // Fires the fake web view's page call hook as if the page had sent message with this id from
    // page_url.
    web_views_.record.hooks.on_page_call({id, std::move(message), std::move(page_url)});
  }

  ShellState shell_;
  FakeWebViewMaker web_views_;
};

TEST_F(AppWindowTest, ShowsItsTitleAFixedClientAreaAndTheProgramsIcon) {
  auto window = open();
  ASSERT_TRUE(window);
  HWND handle = window->handle();
  EXPECT_EQ(title_of(handle), L"Ambrook Plugins");
  EXPECT_TRUE(IsWindowVisible(handle));
  // The window must also be in front with the focus once create returns.
  EXPECT_EQ(GetForegroundWindow(), handle) << "the window did not take the focus";
  EXPECT_FALSE(IsZoomed(handle));

  RECT client{};
  GetClientRect(handle, &client);
  EXPECT_EQ(client.right - client.left, 800);
  EXPECT_EQ(client.bottom - client.top, 1000);

  auto style = static_cast<DWORD>(GetWindowLongPtrW(handle, GWL_STYLE));
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX),
            DWORD{WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX});
  EXPECT_EQ(style & WS_THICKFRAME, 0u) << "the window has a sizing frame";
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0u) << "the window can be maximised";
  // The frame's edges and corners offer no sizing to the mouse.
  RECT frame{};
  GetWindowRect(handle, &frame);
  LONG middle_x = (frame.left + frame.right) / 2;
  LONG middle_y = (frame.top + frame.bottom) / 2;
  POINT edges[] = {{frame.left, middle_y},
                   {frame.right - 1, middle_y},
                   {middle_x, frame.bottom - 1},
                   {frame.right - 1, frame.bottom - 1},
                   {frame.left, frame.top}};
  for (POINT edge : edges) {
    LRESULT hit = SendMessageW(handle, WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y));
    EXPECT_FALSE(hit >= HTLEFT && hit <= HTBOTTOMRIGHT)
        << "sizing hit " << hit << " at " << edge.x << "," << edge.y;
  }

  // The class's large and small icons must have the system's icon widths and match the program's
  // resource loaded at those same sizes.
  auto large = reinterpret_cast<HICON>(GetClassLongPtrW(handle, GCLP_HICON));
  auto small = reinterpret_cast<HICON>(GetClassLongPtrW(handle, GCLP_HICONSM));
  IconImage large_image = image_of(large);
  IconImage small_image = image_of(small);
  EXPECT_EQ(large_image.width, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(small_image.width, GetSystemMetrics(SM_CXSMICON));
  EXPECT_TRUE(large_image == resource_icon(GetSystemMetrics(SM_CXICON)))
      << "the large icon is not the program's";
  EXPECT_TRUE(small_image == resource_icon(GetSystemMetrics(SM_CXSMICON)))
      << "the small icon is not the program's";
}

// With resizable on, the sizing frame and maximise box appear, and the client area still starts at
// 800 by 1000.
TEST_F(AppWindowTest, AResizableWindowHasASizingFrame) {
  WindowSettings settings = program_window();
  settings.resizable = true;
  auto window = open(settings);
  ASSERT_TRUE(window);
  auto style = static_cast<DWORD>(GetWindowLongPtrW(window->handle(), GWL_STYLE));
  EXPECT_NE(style & WS_THICKFRAME, 0u);
  EXPECT_NE(style & WS_MAXIMIZEBOX, 0u);
  RECT client{};
  GetClientRect(window->handle(), &client);
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 1000);
}

TEST_F(AppWindowTest, GivesTheHiddenWindowAWebViewWithThePageScriptsAndLoadsThePage) {
  auto window = open();
  ASSERT_TRUE(window);
  // The fake records the state at the moment the web view was made: the window must still be
  // hidden, the scripts installed in order, the local index page loaded and the view fitted to the
  // 800 by 1000 client area.
  const FakeWebViewRecord& view = web_views_.record;
  EXPECT_EQ(view.window, window->handle());
  EXPECT_FALSE(view.window_visible_at_creation) << "the window was shown before its web view";
  EXPECT_THAT(view.scripts, ElementsAre("window.first = 1;", "window.second = 2;"));
  EXPECT_EQ(view.url, "ambrook://localhost/index.html");
  ASSERT_TRUE(view.fitted.has_value());
  EXPECT_EQ(view.fitted->right - view.fitted->left, 800);
  EXPECT_EQ(view.fitted->bottom - view.fitted->top, 1000);
}

TEST_F(AppWindowTest, AWindowWithoutAWebViewFailsWithTheCauseAndIsNeverShown) {
  // When the maker fails, create returns its text unchanged and the window it made is destroyed
  // without having been shown.
  web_views_.failure = "no web view here";
  auto window = AppWindow::create(program_window(), shell_, web_views_);
  ASSERT_FALSE(window);
  EXPECT_EQ(window.error(), "no web view here");
  EXPECT_FALSE(web_views_.record.window_visible_at_creation);
  EXPECT_FALSE(IsWindow(web_views_.record.window)) << "the failed window is still there";
}

TEST_F(AppWindowTest, RunsWorkPostedFromOtherThreadsOnItsThreadInOrder) {
  auto window = open();
  ASSERT_TRUE(window);
  std::vector<int> order;
  std::vector<DWORD> threads;
  // The queue is captured by value so the poster thread can post through it; fifty items must
  // later run on this thread in the order posted.
  std::thread poster([queue = window->queue(), &order, &threads] {
    for (int i = 0; i < 50; ++i) {
      queue->post([i, &order, &threads] {
        order.push_back(i);
        threads.push_back(GetCurrentThreadId());
      });
    }
  });
  poster.join();
  // Posted work runs only as this thread handles its messages, so the test pumps until all fifty
  // items have run.
  ASSERT_TRUE(pump_until([&] { return order.size() == 50; }));
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  for (DWORD thread : threads) EXPECT_EQ(thread, GetCurrentThreadId());
}

TEST_F(AppWindowTest, AReplyGivenOnAWorkerThreadReachesThePageOnTheWindowsThread) {
  std::thread worker;
  DWORD handler_thread = 0;
  // The handler runs on the window's thread and hands its reply to a worker. The worker's answer
  // must travel back, so the page hears it on the window's thread with the call's id and the value
  // wrapped under ok.
  shell_.command_handler = [&](CommandCall call) {
    handler_thread = GetCurrentThreadId();
    worker = std::thread([reply = std::move(call.reply)]() mutable {
      reply.answer(std::string(R"({"done":true})"));
    });
    return true;
  };
  auto window = open();
  ASSERT_TRUE(window);
  call_from_page(7, R"({"command":"slow_command","json":"{}"})");
  // The worker has answered by now, but the reply reaches the page only once this thread's
  // messages are pumped.
  worker.join();
  const auto& replies = web_views_.record.replies;
  ASSERT_TRUE(pump_until([&] { return !replies.empty(); }));
  EXPECT_EQ(handler_thread, GetCurrentThreadId());
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].id, 7u);
  EXPECT_EQ(replies[0].reply, R"({"ok":{"done":true}})");
  EXPECT_EQ(replies[0].thread, GetCurrentThreadId());
}

TEST_F(AppWindowTest, AnswersEveryPageCallOnce) {
  std::vector<CommandCall> calls;
  // Covers each kind of call: a success, a declined command, a taken but dropped reply, a handler
  // that throws, a call from a remote page and unreadable messages. Each must get exactly one
  // reply with its own id, and a throw is reported like a dropped reply.
  shell_.command_handler = [&](CommandCall call) {
    if (call.command == "unknown") return false;
    if (call.command == "dropped") return true;  // the reply goes unanswered
    if (call.command == "broken") throw std::runtime_error("the handler broke");
    // Only the first echo is kept; the second echo comes from a remote page and is refused before
    // the handler sees it.
    calls.push_back(std::move(call));
    calls.back().reply.answer(std::string("1"));
    return true;
  };
  auto window = open();
  ASSERT_TRUE(window);
  struct Case {
    std::string message;
    std::string page_url;
    std::string reply;
  } cases[] = {
      {R"({"command":"echo","json":"{\"a\":1}"})", "ambrook://localhost/index.html", R"({"ok":1})"},
      {R"({"command":"unknown","json":"{}"})", "ambrook://localhost/",
       R"({"err":"Command unknown not found"})"},
      {R"({"command":"dropped","json":"{}"})", "ambrook://localhost/",
       R"({"err":"Command dropped was not answered"})"},
      {R"({"command":"broken","json":"{}"})", "ambrook://localhost/",
       R"({"err":"Command broken was not answered"})"},
      {R"({"command":"echo","json":"{}"})", "https://example.com/",
       R"({"err":"Command echo not allowed by ACL"})"},
      {R"({"json":"{}"})", "ambrook://localhost/",
       R"({"err":"Invalid page call: the call names no command"})"},
      {R"({"command":"echo","json":"{"})", "ambrook://localhost/",
       R"({"err":"Invalid page call: the arguments are not JSON"})"},
      {"not json", "ambrook://localhost/",
       R"({"err":"Invalid page call: the call names no command"})"},
  };
  // Ids start at one and rise with each case, so every reply can be matched to the call that
  // caused it.
  std::uint64_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + " from " + c.page_url);
    web_views_.record.replies.clear();
    call_from_page(++id, c.message, c.page_url);
    ASSERT_TRUE(pump_until([&] { return !web_views_.record.replies.empty(); }));
    EXPECT_EQ(web_views_.record.replies[0].id, id);
    EXPECT_EQ(web_views_.record.replies[0].reply, c.reply);
  }
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(std::get<nlohmann::json>(calls[0].payload), nlohmann::json({{"a", 1}}));
}

TEST_F(AppWindowTest, ReadsRawBytesFromBase64) {
  std::vector<std::uint8_t> bytes;
  shell_.command_handler = [&](CommandCall call) {
    // The message's "bytes" field arrives here as RawBytes, already decoded from base64.
    bytes = std::get<RawBytes>(call.payload).bytes;
    call.reply.answer(std::string("null"));
    return true;
  };
  auto window = open();
  ASSERT_TRUE(window);
  // No pumping is needed because the handler runs within the page call hook itself.
  call_from_page(1, R"({"command":"upload","bytes":"AAEC/w=="})");
  EXPECT_THAT(bytes, ElementsAre(0, 1, 2, 255));
}

using AppWindowDeathTest = AppWindowTest;

// Closing the last window calls the callback given to create, which ends the process. The child
// must exit with status 0 and write nothing; status 3 marks a window that could not be made.
TEST_F(AppWindowDeathTest, ClosingTheWindowEndsTheProcessWithStatus0AndNoOutput) {
  EXPECT_EXIT(
      {
        // As the shell ends the process when its last window has been closed.
        auto window =
            AppWindow::create(program_window(), shell_, web_views_, [] { exit_process(0); });
        if (!window) exit_process(3);
        PostMessageW((*window)->handle(), WM_CLOSE, 0, 0);
        run_event_loop();
      },
      ::testing::ExitedWithCode(0), "^$");
}

// An exception thrown by queued work inside the event loop ends the process with status 101 and a
// fatal report naming the main thread.
TEST_F(AppWindowDeathTest, AFailureInTheLoopEndsTheProcessWithStatus101AndItsReport) {
  EXPECT_EXIT(
      {
        auto window = AppWindow::create(program_window(), shell_, web_views_);
        if (!window) exit_process(3);
        (*window)->queue()->post([] { throw std::runtime_error("queued work broke"); });
        run_event_loop();
      },
      ::testing::ExitedWithCode(101), "fatal error in thread 'main'");
}

}  // namespace
}  // namespace ambrook::win32
