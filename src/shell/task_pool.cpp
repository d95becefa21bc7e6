#include "shell/task_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace ambrook {

struct TaskPool::State {
  std::size_t most_workers;
  std::chrono::milliseconds idle_end;
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<CommandTask> queue;
  std::size_t workers = 0;
  std::size_t idle = 0;
  bool closed = false;
};

namespace {

void work(const std::shared_ptr<TaskPool::State>& state);

// Starts a worker; false when the system has no thread to give.
bool start_worker(const std::shared_ptr<TaskPool::State>& state) {
  try {
    std::thread([state] { work(state); }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void work(const std::shared_ptr<TaskPool::State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    ++state->idle;
    const bool woken = state->ready.wait_for(
        lock, state->idle_end, [&] { return !state->queue.empty() || state->closed; });
    --state->idle;
    if (!woken || state->queue.empty()) {
      --state->workers;
      return;
    }
    CommandTask task = std::move(state->queue.front());
    state->queue.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // what the task owns goes before the lock is taken again
    lock.lock();
  }
}

}  // namespace

TaskPool::TaskPool(std::size_t most_workers, std::chrono::milliseconds idle_end)
    : state_(std::make_shared<State>()) {
  state_->most_workers = most_workers > 0 ? most_workers : 1;
  state_->idle_end = idle_end;
}

TaskPool::~TaskPool() {
  std::deque<CommandTask> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    dropped.swap(state_->queue);
  }
  state_->ready.notify_all();
}

void TaskPool::push(CommandTask task) {
  std::lock_guard lock(state_->mutex);
  state_->queue.push_back(std::move(task));
  // Every idle worker takes one task; those beyond them need a worker of their own.
  if (state_->queue.size() > state_->idle && state_->workers < state_->most_workers) {
    // When no thread can be had, the task waits for a worker that comes free, or for the
    // next push to start one.
    if (start_worker(state_)) ++state_->workers;
  } else {
    state_->ready.notify_one();
  }
}

void spawn_command_task(CommandTask task) {
  // Never destroyed: workers may still run when the process ends.
  static TaskPool* pool = new TaskPool(kMostCommandWorkers);
  pool->push(std::move(task));
}

}  // namespace ambrook
