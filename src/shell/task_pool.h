#pragma once

#include <functional>

namespace ambrook {

using CommandTask = std::move_only_function<void()>;

// Runs the task on a worker thread of the asynchronous run time and returns at
// once; the task runs detached and nothing waits for it. The pool (one worker
// per hardware thread) is created by the first call and never shut down.
// Safe to call from any thread.
void spawn_command_task(CommandTask task);

}  // namespace ambrook
