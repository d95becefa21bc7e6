#pragma once

#include "app/app_context.h"

namespace ambrook {

// The process entry: runs `run` on the main thread. Gives 0 when it returns
// and 101 when a fatal error escapes it (its report is on standard error).
int program_entry(int argc, char** argv);

// Assembles the shell, has the context built on the start-up thread and hands
// both to the shell. Reads no command-line argument. Comes back only if the
// shell's loop does; a failed context build ends the process with status 101.
void run();

// The body of the start-up thread: the program's application context.
AppContext context_thread_main();

}  // namespace ambrook
