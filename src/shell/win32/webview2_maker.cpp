/*
 * create_impl never yields a web view. It checks the registry for the runtime and shows the
 * missing-runtime dialog when the runtime is absent. Every case ends in an error text for "Failed
 * to setup app".
 */
#include "shell/win32/webview2_maker.h"

#include <fmt/format.h>

namespace ambrook::win32 {

std::expected<std::unique_ptr<WebView>, std::string> WebView2Maker::create_impl(HWND,
                                                                                WebViewHooks) {
  if (!webview2_runtime_installed(registry_)) {
    if (auto shown = show_missing_runtime_dialog(dialog_); !shown)
      return std::unexpected(
          fmt::format("could not find the WebView2 runtime, and the dialog that says so failed: {}",
                      shown.error()));
    // Whichever button closed the dialog, the result is the same error.
    return std::unexpected("could not find the WebView2 runtime");
  }
  return std::unexpected("this build holds no WebView2 web view");
}

}  // namespace ambrook::win32
