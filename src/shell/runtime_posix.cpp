#include <fmt/format.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>

#include "shell/runtime.h"

namespace ambrook {
namespace {

thread_local std::string thread_name = "main";

// Linux keeps at most 15 bytes of a thread's name.
constexpr std::size_t kSystemNameLength = 15;

void write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

std::string system_error(int code) {
  return fmt::format("{} (os error {})", std::strerror(code), code);
}

}  // namespace

struct JoinableThread::State {
  std::string name;
  std::move_only_function<void()> body;
  bool failed = false;
  pthread_t thread{};
  bool joinable = false;
};

namespace {

void* thread_main(void* argument) {
  std::unique_ptr<std::shared_ptr<JoinableThread::State>> owner(
      static_cast<std::shared_ptr<JoinableThread::State>*>(argument));
  JoinableThread::State* state = owner->get();
  thread_name = state->name;
  try {
    state->body();
  } catch (const FatalError&) {
    state->failed = true;  // reported where it was raised
  } catch (const std::exception& e) {
    report_fatal(e.what());
    state->failed = true;
  } catch (...) {
    report_fatal("unknown exception");
    state->failed = true;
  }
  return nullptr;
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

void exit_process(int status) { _exit(status); }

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

void JoinableThread::detach() noexcept {
  if (state_ && state_->joinable) pthread_detach(state_->thread);
  state_.reset();
}

std::expected<JoinableThread, std::string> start_thread(std::string name, std::size_t stack_size,
                                                        std::move_only_function<void()> body) {
  auto state = std::make_shared<JoinableThread::State>();
  state->name = std::move(name);
  state->body = std::move(body);

  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) return std::unexpected(system_error(error));
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  auto* thread_owner = new std::shared_ptr<JoinableThread::State>(state);
  if (!error) error = pthread_create(&state->thread, &attributes, thread_main, thread_owner);
  pthread_attr_destroy(&attributes);
  if (error) {
    delete thread_owner;
    return std::unexpected(system_error(error));
  }
  state->joinable = true;
  std::string system_name = state->name.substr(0, kSystemNameLength);
  pthread_setname_np(state->thread, system_name.c_str());
  return JoinableThread(std::move(state));
}

std::expected<void, ThreadFailed> join(JoinableThread thread) {
  std::shared_ptr<JoinableThread::State> state = std::move(thread.state_);
  pthread_join(state->thread, nullptr);
  state->joinable = false;
  if (state->failed) return std::unexpected(ThreadFailed{});
  return {};
}

}  // namespace ambrook
