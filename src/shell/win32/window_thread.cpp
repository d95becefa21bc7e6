#include "shell/win32/window_thread.h"

namespace ambrook::win32 {

void WindowThreadQueue::post(std::move_only_function<void()> work) {
  std::lock_guard lock(mutex_);
  queued_.push_back(std::move(work));
  // One wake-up at a time, so the thread's message queue cannot fill up with
  // them; a wake-up that could not be posted is tried again by the next post.
  if (!wake_pending_) wake_pending_ = PostMessageW(window_, kRunQueuedWork, 0, 0) != 0;
}

void WindowThreadQueue::run_queued() {
  std::deque<std::move_only_function<void()>> work;
  {
    std::lock_guard lock(mutex_);
    work.swap(queued_);
    wake_pending_ = false;
  }
  for (auto& closure : work) closure();
}

}  // namespace ambrook::win32
