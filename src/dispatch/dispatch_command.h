#pragma once

#include "shell/command_call.h"

namespace ambrook {

// The one command handler of the shell, called on the main thread. Runs
// get_installed_ofx_version at once and answers it before returning; starts
// each of the five other commands as a task and returns at once. Returns false,
// leaving the call unanswered, for any other name (matched exactly).
bool dispatch_command(CommandCall call);

// The by-value form of the same handler, as installed in the shell's slot.
bool dispatch_command_once(CommandCall call);

}  // namespace ambrook
