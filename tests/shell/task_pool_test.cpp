#include "shell/task_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ambrook {
namespace {

// Tasks that each wait until all of them have begun, or a generous limit passes.
class Rendezvous {
 public:
  explicit Rendezvous(int expected) : expected_(expected) {}

  // Run by each task: whether all the others began while it waited.
  void arrive() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    const bool all =
        changed_.wait_for(lock, std::chrono::seconds(30), [&] { return arrived_ >= expected_; });
    if (all) ++met_;
    ++ended_;
    changed_.notify_all();
  }
  // The number of tasks that met all the others, once every task has ended.
  int met() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return ended_ >= expected_; });
    return met_;
  }

 private:
  const int expected_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0, met_ = 0, ended_ = 0;
};

// More waiting commands than there are cores all run at once: none waits for a worker.
TEST(TaskPool, WaitingCommandsNeverWaitForEachOther) {
  const int tasks = static_cast<int>(
      std::min<std::size_t>(std::thread::hardware_concurrency() + 2, kMostCommandWorkers));
  Rendezvous rendezvous(tasks);
  for (int i = 0; i < tasks; ++i) spawn_command_task([&rendezvous] { rendezvous.arrive(); });
  EXPECT_EQ(rendezvous.met(), tasks);
}

// Beyond its bound a pool runs no more tasks at once; the others wait their turn and all run.
TEST(TaskPool, KeepsToItsBound) {
  constexpr int kBound = 3, kTasks = 12;
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0, most_running = 0, done = 0;
  bool open = false;
  {
    TaskPool pool(kBound);
    for (int i = 0; i < kTasks; ++i) {
      pool.push([&] {
        std::unique_lock lock(mutex);
        most_running = std::max(most_running, ++running);
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        --running;
        ++done;
        changed.notify_all();
      });
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return running == kBound; }));
    open = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return done == kTasks; }));
  }
  EXPECT_EQ(most_running, kBound);
}

// A worker that has ended for want of work is replaced when work comes again.
TEST(TaskPool, StartsWorkersAgainAfterIdleOnesEnded) {
  TaskPool pool(2, std::chrono::milliseconds(1));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Rendezvous rendezvous(2);
    pool.push([&rendezvous] { rendezvous.arrive(); });
    pool.push([&rendezvous] { rendezvous.arrive(); });
    EXPECT_EQ(rendezvous.met(), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the workers end meanwhile
  }
}

}  // namespace
}  // namespace ambrook
