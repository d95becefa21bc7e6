#pragma once

// Work handed to a window's thread from any thread.

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace ambrook::win32 {

// The message that tells a window to run its queued work.
inline constexpr UINT kRunQueuedWork = WM_APP + 1;

// Closures queued for the thread of one window, run there when the window
// receives kRunQueuedWork. Shared by the window and whoever posts to it.
class WindowThreadQueue {
 public:
  explicit WindowThreadQueue(HWND window) : window_(window) {}
  WindowThreadQueue(const WindowThreadQueue&) = delete;
  WindowThreadQueue& operator=(const WindowThreadQueue&) = delete;

  // Queues the closure and wakes the window; any thread. Closures run in the
  // order posted. Once the window is gone, queued closures are never run and
  // are destroyed with the queue.
  void post(std::move_only_function<void()> work);

  // Runs the closures queued so far; the window's thread, on kRunQueuedWork.
  // Work that they post runs on the next wake-up.
  void run_queued();

 private:
  HWND window_;
  std::mutex mutex_;
  std::deque<std::move_only_function<void()>> queued_;  // guarded by mutex_
  bool wake_pending_ = false;                           // guarded by mutex_
};

}  // namespace ambrook::win32
