/*
 * One function-local WebView2Maker, made on first use, serves every caller.
 */
#include "shell/win32/program_web_views.h"

#include "shell/win32/webview2_maker.h"

namespace ambrook::win32 {

WebViewMaker& program_web_views() {
  static WebView2Maker web_views;
  return web_views;
}

}  // namespace ambrook::win32
