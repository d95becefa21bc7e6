#pragma once

// The platform-neutral half of a started thread, shared by runtime_posix.cpp
// and runtime_windows.cpp.

#include <functional>
#include <string>

namespace ambrook {

struct ThreadStart {
  std::string name;
  std::move_only_function<void()> body;
  bool failed = false;  // written by the thread, read after it has been joined
};

// Runs on the new thread: takes the name for reports and runs the body; an
// exception that escapes it is reported as a fatal error and marks the thread failed.
void run_thread_start(ThreadStart& start) noexcept;

}  // namespace ambrook
