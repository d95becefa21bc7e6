#pragma once

// The run time's threads, fatal errors and process end, as start-up uses them.

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sys/platform.h"

namespace ambrook {

// A fatal error on its way to the start routine. Its report has been written
// to standard error already; whoever catches it only picks the exit status.
class FatalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes the fatal-error report (thread name, source location, message, ": "
// and the cause's text) to standard error and throws FatalError.
[[noreturn]] void fail_fatal(std::string_view message, std::string_view cause,
                             std::source_location where = std::source_location::current());

// Writes the fatal-error report of a failure that came from elsewhere (an
// exception with its own text) without throwing.
void report_fatal(std::string_view message,
                  std::source_location where = std::source_location::current());

// The name of the calling thread: "main" for the thread that runs main, the
// given name for threads started by start_named_thread.
std::string_view current_thread_name();

// Writes the text and a line break to standard error.
void print_error_line(std::string_view text);

// Ends the process at once with the status (sys::exit_process).
using sys::exit_process;

// Word that a thread's body ended with a fatal error; its report is on standard error.
struct ThreadFailed {};

// A started thread that has not been joined. Move-only; dropping it unjoined detaches it.
class JoinableThread {
 public:
  JoinableThread(JoinableThread&&) noexcept;
  JoinableThread& operator=(JoinableThread&&) noexcept;
  ~JoinableThread();

  struct State;

 private:
  JoinableThread(std::shared_ptr<State> state, sys::SystemThread thread);
  std::shared_ptr<State> state_;  // shared with the running thread
  sys::SystemThread thread_;

  friend std::expected<JoinableThread, std::string> start_thread(std::string, std::size_t,
                                                                 std::move_only_function<void()>);
  friend std::expected<void, ThreadFailed> join(JoinableThread);
};

// Starts a thread with the name and the stack size (bytes) that runs the body.
// An exception that escapes the body is reported as a fatal error of that
// thread and ends it as failed. Fails with the system's error text.
std::expected<JoinableThread, std::string> start_thread(std::string name, std::size_t stack_size,
                                                        std::move_only_function<void()> body);
// Waits for the thread to end.
std::expected<void, ThreadFailed> join(JoinableThread thread);

// A thread whose body gives a value of type T.
template <class T>
struct ThreadHandle {
  JoinableThread thread;
  std::shared_ptr<std::optional<T>> result;  // written by the thread before it ends
};

template <class T>
std::expected<ThreadHandle<T>, std::string> start_named_thread(std::string name,
                                                               std::size_t stack_size,
                                                               std::move_only_function<T()> body) {
  auto result = std::make_shared<std::optional<T>>();
  auto started =
      start_thread(std::move(name), stack_size,
                   [slot = result, body = std::move(body)]() mutable { slot->emplace(body()); });
  if (!started) return std::unexpected(std::move(started.error()));
  return ThreadHandle<T>{std::move(*started), std::move(result)};
}

// Waits for the thread and gives its body's value, or ThreadFailed.
template <class T>
std::expected<T, ThreadFailed> join_thread(ThreadHandle<T> handle) {
  auto ended = join(std::move(handle.thread));
  if (!ended || !handle.result->has_value()) return std::unexpected(ThreadFailed{});
  return std::move(**handle.result);
}

}  // namespace ambrook
