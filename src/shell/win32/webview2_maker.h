#pragma once

// The web views of the Windows program, on the WebView2 runtime. This build
// holds no WebView2 web view: it only finds out whether the runtime is there.

#include "shell/win32/missing_runtime_dialog.h"
#include "shell/win32/web_view.h"
#include "shell/win32/webview2_runtime.h"

namespace ambrook::win32 {

class WebView2Maker final : public WebViewMaker {
 public:
  // The registry tells whether the runtime is installed; the hooks go to the
  // dialog that says it is not. The registry must outlive the maker.
  explicit WebView2Maker(const RegistryReader& registry = system_registry(),
                         DialogHooks dialog = {})
      : registry_(registry), dialog_(std::move(dialog)) {}

 private:
  // Without the runtime: shows the dialog that says so, and fails once it is
  // closed. With it: fails, for want of a WebView2 web view in this build.
  std::expected<std::unique_ptr<WebView>, std::string> create_impl(HWND window,
                                                                   WebViewHooks hooks) override;

  const RegistryReader& registry_;
  DialogHooks dialog_;
};

}  // namespace ambrook::win32
