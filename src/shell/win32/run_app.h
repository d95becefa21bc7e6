#pragma once

#include <expected>
#include <string>

#include "app/app_context.h"
#include "shell/app_builder.h"
#include "shell/win32/web_view.h"

namespace ambrook::win32 {

// run_app with the web views of the maker, which must outlive the process's
// run. The program's run_app uses a WebView2Maker.
std::expected<void, std::string> run_app_with(AppBuilder builder, AppContext context,
                                              WebViewMaker& web_views);

}  // namespace ambrook::win32
