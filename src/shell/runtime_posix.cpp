/*
 * Starts, names and joins threads with pthreads, and ends the process with _exit. start_thread
 * puts the thread's name and body into a State that the JoinableThread shares with the new thread
 * through a heap-held shared_ptr; thread_main takes that pointer over, so the State lives until
 * both sides let go. join waits for the thread and then reads the failed flag that
 * run_thread_start set. detach hands a thread that was never joined to the system.
 */
#include <pthread.h>
#include <unistd.h>

#include "shell/runtime.h"
#include "shell/runtime_thread.h"
#include "sys/platform.h"

namespace ambrook {

// detach calls pthread_detach only while joinable holds, which is set after pthread_create
// succeeds and cleared by join.
struct JoinableThread::State {
  ThreadStart start;
  pthread_t thread{};
  bool joinable = false;
};

namespace {

// Linux keeps at most 15 bytes of a thread's name.
constexpr std::size_t kSystemNameLength = 15;

void* thread_main(void* argument) {
  // Owning the heap-held shared_ptr here drops the thread's reference to the State when the thread
  // returns.
  std::unique_ptr<std::shared_ptr<JoinableThread::State>> owner(
      static_cast<std::shared_ptr<JoinableThread::State>*>(argument));
  run_thread_start((*owner)->start);
  return nullptr;
}

}  // namespace

void exit_process(int status) { _exit(status); }

void JoinableThread::detach() noexcept {
  if (state_ && state_->joinable) pthread_detach(state_->thread);
  state_.reset();
}

std::expected<JoinableThread, std::string> start_thread(std::string name, std::size_t stack_size,
                                                        std::move_only_function<void()> body) {
  auto state = std::make_shared<JoinableThread::State>();
  state->start = {std::move(name), std::move(body)};

  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) return std::unexpected(sys::error_text(error));
  // A failed setstacksize skips pthread_create but still reaches pthread_attr_destroy.
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  // Only a started thread takes this pointer over, so it is deleted on every error below.
  auto* thread_owner = new std::shared_ptr<JoinableThread::State>(state);
  if (!error) error = pthread_create(&state->thread, &attributes, thread_main, thread_owner);
  pthread_attr_destroy(&attributes);
  if (error) {
    delete thread_owner;
    return std::unexpected(sys::error_text(error));
  }
  state->joinable = true;
  // A 20-byte name is cut to its first 15 bytes for the system, while start.name keeps the whole
  // name for reports. A failed pthread_setname_np is ignored.
  std::string system_name = state->start.name.substr(0, kSystemNameLength);
  pthread_setname_np(state->thread, system_name.c_str());
  return JoinableThread(std::move(state));
}

std::expected<void, ThreadFailed> join(JoinableThread thread) {
  // Moving the state out leaves the parameter nothing to detach when it is destroyed. failed is
  // read only after pthread_join, once the thread has ended.
  std::shared_ptr<JoinableThread::State> state = std::move(thread.state_);
  pthread_join(state->thread, nullptr);
  state->joinable = false;
  if (state->start.failed) return std::unexpected(ThreadFailed{});
  return {};
}

}  // namespace ambrook
