#pragma once

// A web view that records what the window asks of it and lets a test make the
// page's calls, and its maker.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/win32/web_view.h"

namespace ambrook::win32 {

struct PageReplyRecord {
  std::uint64_t id = 0;
  std::string reply;
  DWORD thread = 0;  // the thread that delivered it to the page
};

// What the fake was asked to do; kept by the maker, so it outlives the view.
struct FakeWebViewRecord {
  HWND window = nullptr;
  bool window_visible_at_creation = false;
  WebViewHooks hooks;
  std::vector<std::string> scripts;
  std::string url;
  std::optional<RECT> fitted;
  std::vector<PageReplyRecord> replies;
};

class FakeWebView final : public WebView {
 public:
  explicit FakeWebView(FakeWebViewRecord& record) : record_(record) {}

 private:
  std::expected<void, std::string> add_page_script_impl(std::string_view source) override {
    record_.scripts.emplace_back(source);
    return {};
  }
  std::expected<void, std::string> navigate_impl(std::string_view url) override {
    record_.url = url;
    return {};
  }
  void reply_to_page_impl(std::uint64_t id, std::string_view reply) override {
    record_.replies.push_back({id, std::string(reply), GetCurrentThreadId()});
  }
  void fit_impl(const RECT& client_area) override { record_.fitted = client_area; }

  FakeWebViewRecord& record_;
};

class FakeWebViewMaker final : public WebViewMaker {
 public:
  // When set, creating a web view fails with this cause.
  std::optional<std::string> failure;
  FakeWebViewRecord record;

 private:
  std::expected<std::unique_ptr<WebView>, std::string> create_impl(HWND window,
                                                                   WebViewHooks hooks) override {
    record.window = window;
    record.window_visible_at_creation = IsWindowVisible(window) != 0;
    record.hooks = std::move(hooks);
    if (failure) return std::unexpected(*failure);
    return std::make_unique<FakeWebView>(record);
  }
};

}  // namespace ambrook::win32
