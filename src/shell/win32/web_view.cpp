/*
 * Puts checks in front of each web view's *_impl methods, rejecting bad input once so that
 * implementations need not.
 */
#include "shell/win32/web_view.h"

namespace ambrook::win32 {

std::expected<void, std::string> WebView::add_page_script(std::string_view source) {
  // navigated_ is set by navigate, so every page script must be added before the first navigate.
  // An empty script succeeds without reaching the implementation.
  if (navigated_) return std::unexpected("a page script was added after the page was loaded");
  if (source.empty()) return {};
  return add_page_script_impl(source);
}

std::expected<void, std::string> WebView::navigate(std::string_view url) {
  if (url.empty()) return std::unexpected("the page address is empty");
  // Set before navigate_impl, so even a failed navigation refuses later page scripts.
  navigated_ = true;
  return navigate_impl(url);
}

void WebView::reply_to_page(std::uint64_t id, std::string_view reply) {
  reply_to_page_impl(id, reply);
}

void WebView::fit(const RECT& client_area) {
  // An inverted rectangle is dropped silently; an empty one (right == left) still reaches
  // fit_impl.
  if (client_area.right < client_area.left || client_area.bottom < client_area.top) return;
  fit_impl(client_area);
}

std::expected<std::unique_ptr<WebView>, std::string> WebViewMaker::create(HWND window,
                                                                          WebViewHooks hooks) {
  if (!IsWindow(window)) return std::unexpected("the web view has no window");
  if (!hooks.on_page_call || !hooks.serve_page)
    return std::unexpected("the web view has no shell to call");
  auto made = create_impl(window, std::move(hooks));
  // A success that holds a null pointer becomes an error, so callers may use the pointer.
  if (made && !*made) return std::unexpected("the web view cannot be created");
  return made;
}

}  // namespace ambrook::win32
