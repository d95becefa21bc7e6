/*
 * Reports fatal errors on stderr with the current thread's name, and runs named threads whose
 * failures come back through join. start_thread puts the name and body in a shared State that both
 * the system thread's closure and the JoinableThread hold. run_thread_start sets the thread-local
 * name, runs the body, and records a failure that join reads after the thread has ended.
 */
#include "shell/runtime.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>

namespace ambrook {
namespace {

// Each thread starts with "main"; only threads started by start_thread take another name.
thread_local std::string thread_name = "main";

void write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void report_fatal(std::string_view message, std::source_location where) {
  write_stderr(fmt::format("fatal error in thread '{}' at {}:{}:\n{}\n", current_thread_name(),
                           where.file_name(), where.line(), message));
}

void fail_fatal(std::string_view message, std::string_view cause, std::source_location where) {
  std::string text = fmt::format("{}: {}", message, cause);
  report_fatal(text, where);
  // Reported before throwing, so run_thread_start records a FatalError without reporting it a
  // second time.
  throw FatalError(text);
}

std::string_view current_thread_name() { return thread_name; }

void print_error_line(std::string_view text) { write_stderr(fmt::format("{}\n", text)); }

struct JoinableThread::State {
  std::string name;
  std::move_only_function<void()> body;
  bool failed = false;  // written by the thread, read after it has been joined
};

namespace {

// Runs on the new thread: takes the name for reports and runs the body; an
// exception that escapes it is reported as a fatal error and marks the thread failed.
void run_thread_start(JoinableThread::State& start) noexcept {
  try {
    thread_name = start.name;
    start.body();
  } catch (const FatalError&) {
    start.failed = true;  // reported where it was raised
  } catch (const std::exception& e) {
    report_fatal(e.what());
    start.failed = true;
  } catch (...) {
    report_fatal("unknown exception");
    start.failed = true;
  }
}

}  // namespace

JoinableThread::JoinableThread(std::shared_ptr<State> state, sys::SystemThread thread)
    : state_(std::move(state)), thread_(std::move(thread)) {}
JoinableThread::JoinableThread(JoinableThread&&) noexcept = default;
JoinableThread& JoinableThread::operator=(JoinableThread&&) noexcept = default;
JoinableThread::~JoinableThread() = default;

std::expected<JoinableThread, std::string> start_thread(std::string name, std::size_t stack_size,
                                                        std::move_only_function<void()> body) {
  auto state = std::make_shared<JoinableThread::State>();
  state->name = std::move(name);
  state->body = std::move(body);
  auto thread = sys::start_system_thread(state->name, stack_size,
                                         [state]() noexcept { run_thread_start(*state); });
  if (!thread) return std::unexpected(std::move(thread.error()));
  return JoinableThread(std::move(state), std::move(*thread));
}

std::expected<void, ThreadFailed> join(JoinableThread thread) {
  thread.thread_.join();
  // Read only after join has returned, so the thread's write to failed is complete.
  if (thread.state_->failed) return std::unexpected(ThreadFailed{});
  return {};
}

}  // namespace ambrook
