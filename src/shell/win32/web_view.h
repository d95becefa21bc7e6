#pragma once

// The web view inside a window of the Windows backend. The window drives it
// through the non-virtual methods, which check their input once; each kind of
// web view implements the *_impl methods. All of it runs on the window's thread.

#include <windows.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/page_server.h"

namespace ambrook::win32 {

// One call that the page made through the shell's script API.
struct PageCall {
  // The web view's number for the call, unique among its pending calls; the
  // reply names it.
  std::uint64_t id = 0;
  // The call as the script API sends it, as JSON text: {"command": NAME,
  // "json": ARGUMENTS AS JSON TEXT} or {"command": NAME, "bytes": BASE64}.
  std::string message;
  // The address of the page that made the call.
  std::string page_url;
};

// What a web view calls in the shell, on the window's thread.
struct WebViewHooks {
  // Every page call. The shell settles each with one reply_to_page.
  std::function<void(PageCall)> on_page_call;
  // Answers a request of the web view for an address under the page origin.
  PageServer serve_page;
};

class WebView {
 public:
  virtual ~WebView() = default;

  // Adds a script that runs at the start of every top-level document before
  // the page's own scripts, in the order added. Refused after navigate.
  std::expected<void, std::string> add_page_script(std::string_view source);
  // Starts loading the address.
  std::expected<void, std::string> navigate(std::string_view url);
  // Settles the page's pending call `id` with the text that the script API
  // reads back (the reply envelope). An id that is not pending is ignored.
  void reply_to_page(std::uint64_t id, std::string_view reply);
  // Fits the view to the window's client area.
  void fit(const RECT& client_area);

 private:
  virtual std::expected<void, std::string> add_page_script_impl(std::string_view source) = 0;
  virtual std::expected<void, std::string> navigate_impl(std::string_view url) = 0;
  virtual void reply_to_page_impl(std::uint64_t id, std::string_view reply) = 0;
  virtual void fit_impl(const RECT& client_area) = 0;

  bool navigated_ = false;
};

// Makes the web views of the shell's windows.
class WebViewMaker {
 public:
  virtual ~WebViewMaker() = default;

  // Makes the web view that fills the window (created, not shown yet), with
  // the hooks it calls. May run the thread's messages while it waits. The
  // error is the cause's text, for "Failed to setup app: {}".
  std::expected<std::unique_ptr<WebView>, std::string> create(HWND window, WebViewHooks hooks);

 private:
  virtual std::expected<std::unique_ptr<WebView>, std::string> create_impl(HWND window,
                                                                           WebViewHooks hooks) = 0;
};

}  // namespace ambrook::win32
