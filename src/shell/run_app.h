#pragma once

#include <expected>
#include <string>

#include "shell/app_builder.h"
#include "shell/shell_settings.h"

namespace ambrook {

// Builds the application and runs the window event loop on the calling (main)
// thread. When the loop starts it creates every window of the settings whose
// `create` is on; if one cannot be created, or the settings hold no access
// rules, that is the fatal error "Failed to setup app: {cause}". Closing the
// last window ends the process with status 0 from inside the loop, so run_app
// does not come back while the program runs; it comes back with an error when
// the application cannot be built (no display, for one).
std::expected<void, std::string> run_app(AppBuilder builder, ShellSettings settings);

}  // namespace ambrook
