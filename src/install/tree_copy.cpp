#include "install/tree_copy.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "install/bundle_install.h"
#include "install/file_steps.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;
using file_steps::create_with_parents;
using file_steps::named;

struct FileCopy {
  fs::path from, to;
};

// What the walk over the source found: the files in copy_dir_recursive's order, and the failure
// that ended the walk, which comes after all of them.
struct CopyPlan {
  std::vector<FileCopy> files;
  std::optional<sys::FileError> failure;
};

// copy_dir_recursive's walk, making the folders and leaving the files for later.
bool plan_folder(const fs::path& source, const fs::path& target, CopyPlan& plan) {
  if (auto created = create_with_parents(target); !created) {
    plan.failure = named("create", target, created.error());
    return false;
  }
  auto entries = sys::list_folder(source);
  if (!entries) {
    plan.failure = named("read", source, {sys::FileError::Cause::kOther, entries.error()});
    return false;
  }
  for (const sys::FolderEntry& entry : *entries) {
    fs::path from = source / entry.name;
    fs::path to = target / entry.name;
    if (!entry.is_folder) {
      plan.files.push_back({std::move(from), std::move(to)});
    } else if (!plan_folder(from, to, plan)) {
      return false;
    }
  }
  return true;
}

// The file copies, taken in order by whichever thread is free; the failure of the earliest.
class FileCopies {
 public:
  explicit FileCopies(const std::vector<FileCopy>& files) : files_(files) {}

  void work() {
    for (;;) {
      const std::size_t i = next_.fetch_add(1);
      if (i >= files_.size() || i > failed_at_.load()) return;
      if (auto copied = sys::copy_file_replacing(files_[i].from, files_[i].to); !copied) {
        std::lock_guard lock(mutex_);
        if (i < failed_at_.load()) {
          failed_at_.store(i);
          failure_ = named("write", files_[i].to, copied.error());
        }
      }
    }
  }

  std::optional<sys::FileError> failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  const std::vector<FileCopy>& files_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> failed_at_{std::numeric_limits<std::size_t>::max()};
  std::mutex mutex_;
  std::optional<sys::FileError> failure_;
};

}  // namespace

unsigned copy_thread_count(std::size_t files) {
  constexpr std::size_t kFewFiles = 16;
  // Past this the copies mostly wait for the file system's own locks.
  constexpr unsigned kMostThreads = 4;
  if (files < kFewFiles) return 1;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

std::expected<void, sys::FileError> copy_tree(const fs::path& source, const fs::path& target,
                                              unsigned threads) {
  if (threads == 1) return copy_dir_recursive(source, target);
  CopyPlan plan;
  plan_folder(source, target, plan);
  if (threads == 0) threads = copy_thread_count(plan.files.size());
  FileCopies copies(plan.files);
  {
    std::vector<std::jthread> helpers;
    const auto wanted = std::min<std::size_t>(threads, plan.files.size());
    for (std::size_t i = 1; i < wanted; ++i) helpers.emplace_back([&copies] { copies.work(); });
    copies.work();
  }
  if (auto failure = copies.failure()) return std::unexpected(std::move(*failure));
  if (plan.failure) return std::unexpected(std::move(*plan.failure));
  return {};
}

}  // namespace ambrook
