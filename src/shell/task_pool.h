#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

namespace ambrook {

using CommandTask = std::move_only_function<void()>;

// Worker threads for tasks that mostly wait (on the network, on the user) and
// so must not wait for each other: a task starts at once on an idle worker or
// on a new one while fewer than `most_workers` run; beyond that bound it waits
// for a worker to come free. A worker that stays idle for `idle_end` ends.
// Tasks must not throw. Safe to use from any thread.
class TaskPool {
 public:
  explicit TaskPool(std::size_t most_workers,
                    std::chrono::milliseconds idle_end = std::chrono::seconds(60));
  // Tasks that have not begun are dropped; running ones run to their end.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  void push(CommandTask task);

  // What the pool and its workers share (task_pool.cpp).
  struct State;

 private:
  std::shared_ptr<State> state_;
};

// The bound on the command pool's workers, which a flood of page calls cannot pass.
inline constexpr std::size_t kMostCommandWorkers = 32;

// Runs the task on a worker of the command pool (a TaskPool of at most
// kMostCommandWorkers) and returns at once; the task runs detached and nothing
// waits for it. The pool is created by the first call and never shut down.
void spawn_command_task(CommandTask task);

}  // namespace ambrook
