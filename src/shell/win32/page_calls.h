#pragma once

#include <functional>
#include <string>

#include "shell/win32/shell_state.h"

namespace ambrook::win32 {

// Turns one call of the page in the window with the label into a CommandCall
// and routes it by the access rules. `settle` receives the reply envelope
// exactly once, from whichever thread answers the call; a call that is
// dropped without an answer is rejected. Window thread.
void route_page_call_message(PageCall call, const std::string& window_label,
                             const ShellState& shell,
                             std::move_only_function<void(std::string envelope)> settle);

}  // namespace ambrook::win32
