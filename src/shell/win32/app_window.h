#pragma once

#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "shell/shell_settings.h"
#include "shell/shell_state.h"
#include "shell/win32/owned.h"
#include "shell/win32/web_view.h"
#include "shell/win32/window_thread.h"

namespace ambrook::win32 {

// The icon group of the executable that the shell's windows show.
inline constexpr WORD kProgramIconId = 32512;

// Registers the window class of the shell's windows with the program's icon
// in its large and small sizes. Fails with the system's error text, or when
// the executable carries no icon. Window thread; again is harmless.
std::expected<void, std::string> register_window_class();

// A window of the shell with its web view; lives until the process ends.
class AppWindow {
 public:
  // Creates the window from its settings (the title; a client area of width x
  // height; no sizing frame and no maximise box unless resizable; placed by
  // the system) and its web view from the maker, adds the shell's
  // page scripts and starts loading the settings' url from the page files;
  // shows the window when `visible` is on. `on_closed` runs when the window
  // has been destroyed by the user or the system. Needs register_window_class.
  // Window thread. Fails with the cause's text; a window that fails is
  // destroyed without having been shown.
  static std::expected<std::unique_ptr<AppWindow>, std::string> create(
      const WindowSettings& settings, ShellState& shell, WebViewMaker& web_views,
      std::function<void()> on_closed = {});

  AppWindow(const AppWindow&) = delete;
  AppWindow& operator=(const AppWindow&) = delete;
  // Destroys the window without running on_closed.
  ~AppWindow();

  // None once the window has been destroyed.
  HWND handle() const { return window_.get(); }
  // Work for the window's thread; shared with whoever posts it.
  const std::shared_ptr<WindowThreadQueue>& queue() const { return queue_; }

 private:
  AppWindow(std::string label, ShellState& shell) : label_(std::move(label)), shell_(shell) {}

  friend std::expected<void, std::string> register_window_class();
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam) noexcept;
  LRESULT handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void on_page_call(PageCall call);

  std::string label_;
  ShellState& shell_;
  OwnedWindow window_;
  std::shared_ptr<WindowThreadQueue> queue_;
  std::unique_ptr<WebView> web_view_;
  std::function<void()> on_closed_;
};

// Runs the window event loop of the calling thread. Ends the process with the
// status of a quit message when one arrives; a failed loop is a fatal error.
[[noreturn]] void run_event_loop();

}  // namespace ambrook::win32
