#pragma once

#include <expected>
#include <string>

#include "app/app_context.h"
#include "shell/app_builder.h"

namespace ambrook {

// Builds the application and runs the window event loop on the calling (main)
// thread. When the loop starts it creates every window of the context whose
// `create` is on; if one cannot be created, that is the fatal error "Failed
// to setup app: {cause}". Closing the last window ends the process with status
// 0 from inside the loop, so run_app does not come back while the program
// runs; it comes back with an error when the application cannot be built (no
// display, for one).
std::expected<void, std::string> run_app(AppBuilder builder, AppContext context);

}  // namespace ambrook
