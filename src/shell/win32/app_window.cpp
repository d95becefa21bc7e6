/*
 * Makes the shell's Win32 windows and runs their event loop. register_window_class comes first.
 * AppWindow::create then makes a window, which binds itself to its handle in window_proc, and
 * attaches a web view that serves the page files and carries the shell's page scripts. Page calls
 * are parsed and passed to take_page_call with a reply that is posted to the window's queue, so it
 * reaches the page on the window's thread. window_proc turns any exception from handle_message
 * into a fatal end of the process.
 */
#include "shell/win32/app_window.h"

#include <fmt/format.h>

#include <exception>
#include <optional>

#include "shell/page_call.h"
#include "shell/page_origin.h"
#include "shell/runtime.h"
#include "sys/platform.h"
#include "sys/windows_text.h"

namespace ambrook::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"AmbrookWindow";

// Cuts toward zero, so a width of 800.7 gives 800.
int pixels(double size) { return static_cast<int>(size); }

DWORD window_style(const WindowSettings& settings) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  if (settings.minimizable) style |= WS_MINIMIZEBOX;
  // A window of fixed size has no sizing frame, and nothing to maximise to.
  if (settings.resizable) {
    style |= WS_THICKFRAME;
    if (settings.maximizable) style |= WS_MAXIMIZEBOX;
  }
  return style;
}

// size_metric is the system metric for the icon's edge in pixels, such as SM_CXICON or
// SM_CXSMICON. The icon is loaded from the executable's own resources.
std::expected<OwnedIcon, std::string> program_icon(int size_metric) {
  int size = GetSystemMetrics(size_metric);
  auto* icon =
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIconId),
                                    IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
  if (!icon)
    return std::unexpected(
        fmt::format("the program's icon cannot be loaded: {}", sys::last_error_text()));
  return OwnedIcon(icon);
}

std::optional<std::string> string_member(const nlohmann::json& object, const char* name) {
  auto found = object.find(name);
  // A missing member and a member that is not a string both give nullopt, so the caller cannot
  // tell them apart.
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The fields of a call message: {"command", "json"} or {"command", "bytes"}.
PageMessage read_page_message(std::string_view text) {
  PageMessage message;
  // Parsing without exceptions: text that is not JSON gives a discarded value, which is not an
  // object, so the message comes back with no field read.
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return message;
  message.command = string_member(json, "command");
  message.bytes = string_member(json, "bytes");
  message.json = string_member(json, "json");
  return message;
}

}  // namespace

std::expected<void, std::string> register_window_class() {
  // Kept as long as the class: until the process ends.
  static OwnedIcon large_icon;
  static OwnedIcon small_icon;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // Finding the class already registered returns at once, before any icon is loaded.
  if (GetClassInfoExW(instance, kWindowClass, &existing)) return {};

  auto large = program_icon(SM_CXICON);
  if (!large) return std::unexpected(std::move(large.error()));
  auto small = program_icon(SM_CXSMICON);
  if (!small) return std::unexpected(std::move(small.error()));

  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = AppWindow::window_proc;
  window_class.hInstance = instance;
  window_class.hIcon = large->get();
  window_class.hIconSm = small->get();
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // COLOR_WINDOW + 1 is the system-colour form that the class takes for its background brush.
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&window_class))
    return std::unexpected(
        fmt::format("the window class cannot be registered: {}", sys::last_error_text()));
  // The icons move into the statics only once registration succeeds. On any earlier failure, the
  // locals free them on return.
  large_icon = std::move(*large);
  small_icon = std::move(*small);
  return {};
}

std::expected<std::unique_ptr<AppWindow>, std::string> AppWindow::create(
    const WindowSettings& settings, ShellState& shell, WebViewMaker& web_views,
    std::function<void()> on_closed) {
  std::unique_ptr<AppWindow> self(new AppWindow(settings.label, shell));
  DWORD style = window_style(settings);
  RECT frame{0, 0, pixels(settings.width), pixels(settings.height)};
  // Grows the rectangle by this style's frame and caption, so the client area, not the outer
  // window, is width by height.
  AdjustWindowRectEx(&frame, style, FALSE, 0);
  std::wstring title = sys::to_wide(settings.title);
  // The window procedure takes ownership of the handle when the window is made.
  if (!CreateWindowExW(0, kWindowClass, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                       frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                       GetModuleHandleW(nullptr), self.get()))
    return std::unexpected(fmt::format("the window cannot be created: {}", sys::last_error_text()));
  // The queue is made after CreateWindowExW because it needs the handle.
  self->queue_ = std::make_shared<WindowThreadQueue>(self->handle());

  WebViewHooks hooks;
  // A raw pointer to the window is enough here, since the web view that calls this hook is a
  // member of that same window.
  hooks.on_page_call = [window = self.get()](PageCall call) {
    window->on_page_call(std::move(call));
  };
  hooks.serve_page = shell.page_server;
  auto web_view = web_views.create(self->handle(), std::move(hooks));
  // Every early return drops self, whose destructor destroys the window before ShowWindow has run.
  if (!web_view) return std::unexpected(std::move(web_view.error()));
  self->web_view_ = std::move(*web_view);
  // The scripts are added before navigate, so they are in place for the first page.
  for (const std::string& script : shell.page_scripts) {
    if (auto added = self->web_view_->add_page_script(script); !added)
      return std::unexpected(std::move(added.error()));
  }
  RECT client{};
  GetClientRect(self->handle(), &client);
  self->web_view_->fit(client);
  if (auto loading = self->web_view_->navigate(page_url(settings.url)); !loading)
    return std::unexpected(std::move(loading.error()));

  // Set only once creation has succeeded, so a failed window never runs on_closed.
  self->on_closed_ = std::move(on_closed);
  if (settings.visible) {
    ShowWindow(self->handle(), SW_SHOWNORMAL);
    UpdateWindow(self->handle());
  }
  return self;
}

AppWindow::~AppWindow() {
  if (HWND window = window_.release()) {
    // Clearing the pointer first sends the messages of DestroyWindow to DefWindowProcW, so
    // on_closed_ does not run and no member of the object being destroyed is touched.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
}

LRESULT CALLBACK AppWindow::window_proc(HWND window, UINT message, WPARAM wparam,
                                        LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    // WM_NCCREATE carries the create parameter, which is the AppWindow passed by create, so the
    // object binds itself to its handle here.
    auto* self = static_cast<AppWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = OwnedWindow(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<AppWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  // Messages that come before the binding, or after WM_NCDESTROY, go to the default procedure.
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  // Nothing may unwind through the system's frames: a failure here ends the
  // program as a fatal error of the event loop.
  try {
    return self->handle_message(window, message, wparam, lparam);
  } catch (const FatalError&) {
    // reported where it was raised
  } catch (const std::exception& e) {
    report_fatal(e.what());
  } catch (...) {
    report_fatal("unknown exception");
  }
  // Reached only after a catch; each caught failure ends the process with status 101.
  exit_process(101);
}

LRESULT AppWindow::handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case kRunQueuedWork:
      // queue_ is still null while CreateWindowExW runs, before create sets it, so messages from
      // that time are skipped.
      if (queue_) queue_->run_queued();
      return 0;
    case WM_SIZE:
      // WM_SIZE can arrive before create has attached the web view, so the check skips it then.
      if (web_view_) {
        RECT client{};
        GetClientRect(window, &client);
        web_view_->fit(client);
      }
      return 0;
    case WM_DESTROY:
      if (on_closed_) on_closed_();
      return 0;
    case WM_NCDESTROY:
      // WM_NCDESTROY is the window's last message: the object lets go of the handle without
      // destroying it a second time, and handle() then gives none.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_.release();
      return DefWindowProcW(window, message, wparam, lparam);
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

void AppWindow::on_page_call(PageCall call) {
  try {
    // Text that is not a call message gives no fields; a missing command is then passed on as an
    // empty name.
    PageMessage message = read_page_message(call.message);
    // The reply reaches the page on this window's thread, whichever thread gives it.
    PendingPageReply pending(message.command.value_or(""),
                             [queue = queue_, window = this, id = call.id](std::string envelope) {
                               // The work runs later on the window's thread, and checks web_view_
                               // only at that point.
                               queue->post([window, id, envelope = std::move(envelope)] {
                                 if (window->web_view_)
                                   window->web_view_->reply_to_page(id, envelope);
                               });
                             });
    take_page_call(std::move(pending), std::move(message), call_origin(label_, call.page_url),
                   shell_);
  } catch (...) {
    // The call's reply, wherever it went, rejects the call when it is dropped.
  }
}

void run_event_loop() {
  MSG message;
  for (;;) {
    // Gives -1 on failure, 0 for WM_QUIT, whose wParam holds the status given to PostQuitMessage,
    // and otherwise a positive value.
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) fail_fatal("the window event loop failed", sys::last_error_text());
    if (got == 0) exit_process(static_cast<int>(message.wParam));
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace ambrook::win32
