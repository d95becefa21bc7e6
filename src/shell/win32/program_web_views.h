#pragma once

#include "shell/win32/web_view.h"

namespace ambrook::win32 {

// The web views of the program's windows, kept until the process ends: a
// WebView2Maker. A test build of the program links a maker of its own.
WebViewMaker& program_web_views();

}  // namespace ambrook::win32
