#include "shell/runtime.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>

#include "shell/runtime_thread.h"

namespace ambrook {
namespace {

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
  throw FatalError(text);
}

std::string_view current_thread_name() { return thread_name; }

void print_error_line(std::string_view text) { write_stderr(fmt::format("{}\n", text)); }

JoinableThread::JoinableThread(std::shared_ptr<State> state) : state_(std::move(state)) {}
JoinableThread::JoinableThread(JoinableThread&&) noexcept = default;
JoinableThread& JoinableThread::operator=(JoinableThread&& other) noexcept {
  if (this != &other) {
    detach();
    state_ = std::move(other.state_);
  }
  return *this;
}
JoinableThread::~JoinableThread() { detach(); }

void run_thread_start(ThreadStart& start) noexcept {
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

}  // namespace ambrook
