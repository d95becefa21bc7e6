// A test build of the Windows program whose windows hold a stand-in web view: the program's
// window, its event loop and its end, without WebView2.
#include "fake_web_view.h"
#include "shell/win32/program_web_views.h"

namespace ambrook::win32 {

WebViewMaker& program_web_views() {
  static FakeWebViewMaker web_views;
  return web_views;
}

}  // namespace ambrook::win32
