#include "install/parallel_unpack.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "install/zip_entry_steps.h"
#include "sys/platform.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;
using namespace zip_steps;

constexpr std::uint64_t kNoFailure = std::numeric_limits<std::uint64_t>::max();

// A file entry that the plan has made, for a writer to fill.
struct FileJob {
  std::uint64_t index = 0;              // the entry's place in the archive's order
  ZipEntryHeader header;                // its local header
  std::optional<sys::OutputFile> file;  // none when the plan could not make it
  std::string failure;                  // then why, unless the entry's data cannot be opened
};

// The jobs between the plan and the writers, and the first failure in entry order.
class JobBoard {
 public:
  explicit JobBoard(std::size_t most_waiting) : most_waiting_(most_waiting) {}

  // Hands the job out, waiting while `most_waiting` jobs wait already (each holds
  // an open file). False when a failure at an earlier entry has ended the unpacking.
  bool post(FileJob job) {
    std::unique_lock lock(mutex_);
    space_.wait(lock, [&] { return waiting_.size() < most_waiting_ || job.index > failure_at_; });
    if (job.index > failure_at_) return false;
    waiting_.push_back(std::move(job));
    ready_.notify_one();
    return true;
  }

  // The next job in entry order; none once the plan has ended and no job waits.
  std::optional<FileJob> take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !waiting_.empty() || closed_; });
    if (waiting_.empty()) return std::nullopt;
    FileJob job = std::move(waiting_.front());
    waiting_.pop_front();
    ++running_;
    space_.notify_one();
    return job;
  }

  // A job taken has ended, its file closed.
  void done(std::uint64_t index, const std::expected<void, std::string>& result) {
    std::lock_guard lock(mutex_);
    --running_;
    if (!result) fail_locked(index, result.error());
    settled_.notify_all();
  }

  // The entry failed in the plan, before any job for it.
  void fail(std::uint64_t index, std::string text) {
    std::lock_guard lock(mutex_);
    fail_locked(index, std::move(text));
  }

  bool failed_before(std::uint64_t index) {
    std::lock_guard lock(mutex_);
    return failure_at_ < index;
  }

  // Waits until every job handed out has ended: no file of the unpacking is open.
  void drain() {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [&] { return waiting_.empty() && running_ == 0; });
  }

  // No more jobs come; the writers end once the waiting ones are taken.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }

  std::expected<void, std::string> result() {
    std::lock_guard lock(mutex_);
    if (failure_at_ == kNoFailure) return {};
    return std::unexpected(failure_);
  }

 private:
  void fail_locked(std::uint64_t index, std::string text) {
    if (index >= failure_at_) return;
    failure_at_ = index;
    failure_ = std::move(text);
    // The entries after it are not unpacked; every waiting one comes after it.
    std::erase_if(waiting_, [&](const FileJob& job) { return job.index > index; });
    space_.notify_all();
    settled_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable ready_, space_, settled_;
  std::deque<FileJob> waiting_;
  std::size_t most_waiting_;
  std::size_t running_ = 0;
  bool closed_ = false;
  std::uint64_t failure_at_ = kNoFailure;
  std::string failure_;
};

// One writer's reader, moved from header to header as its jobs come, in entry order.
class EntryReader {
 public:
  explicit EntryReader(std::span<const std::uint8_t> bytes) : reader_(open_reader(bytes)) {}

  // Writes the job's entry into the job's file.
  std::expected<void, std::string> fill(FileJob& job) {
    if (!reader_) return std::unexpected(reader_.error());
    for (; next_ <= job.index; ++next_) {
      auto header = next_header(reader_->get(), next_ == 0);
      if (!header) return std::unexpected(header.error());
      if (*header == nullptr) return std::unexpected("Failed to read zip entry: it is missing");
      entry_ = *header;
    }
    // As in turn: an entry whose data cannot be opened fails for that before its file.
    auto first = start_data(reader_->get(), buffer_);
    if (!first) return std::unexpected(first.error());
    if (!job.file) return std::unexpected(job.failure);
    return write_content(reader_->get(), entry_, job.header, *job.file, buffer_, *first);
  }

 private:
  std::expected<ArchiveReader, std::string> reader_;
  std::uint64_t next_ = 0;  // the place of the header that the reader reads next
  archive_entry* entry_ = nullptr;
  DataBuffer buffer_;
};

void write_files(std::span<const std::uint8_t> bytes, JobBoard& board) noexcept {
  sys::Utf8ThreadScope utf8;
  EntryReader reader(bytes);
  while (std::optional<FileJob> job = board.take()) {
    std::expected<void, std::string> result;
    try {
      result = reader.fill(*job);
    } catch (const std::exception& e) {
      result = std::unexpected(fmt::format("Internal error: {}", e.what()));
    }
    job->file.reset();
    board.done(job->index, result);
  }
}

// The writer threads. Leaving, also by an exception, ends the plan and waits for them.
class Writers {
 public:
  Writers(std::span<const std::uint8_t> bytes, JobBoard& board, unsigned count) : board_(board) {
    try {
      threads_.reserve(count);
      for (unsigned i = 0; i < count; ++i) {
        threads_.emplace_back(write_files, bytes, std::ref(board));
      }
    } catch (...) {
      finish();  // the destructor does not run for an object left unmade
      throw;
    }
  }
  Writers(const Writers&) = delete;
  Writers& operator=(const Writers&) = delete;
  ~Writers() { finish(); }

  void finish() {
    board_.close();
    for (std::thread& thread : threads_) {
      if (thread.joinable()) thread.join();
    }
  }

 private:
  JobBoard& board_;
  std::vector<std::thread> threads_;
};

// Makes the file entry's parent and file, as the entry met in turn would.
FileJob plan_file(std::uint64_t index, const ZipEntryHeader& header, const fs::path& target,
                  KnownFolders& parents, JobBoard& board) {
  FileJob job{index, header, std::nullopt, {}};
  if (auto made = make_parent(target, parents); !made) {
    job.failure = std::move(made.error());
    return job;
  }
  if (auto file = sys::OutputFile::create_new(target)) {
    job.file = std::move(*file);
    return job;
  }
  // Something is there already, most likely an earlier entry's file: it is truncated only once
  // no writer has a file open, so that the later entry's content replaces it whole.
  board.drain();
  auto file = create_file(target);
  if (file) {
    job.file = std::move(*file);
  } else {
    job.failure = std::move(file.error());
  }
  return job;
}

}  // namespace

std::expected<void, std::string> unpack_in_parallel(std::span<const std::uint8_t> bytes,
                                                    std::span<const ZipEntryHeader> headers,
                                                    const fs::path& folder, unsigned writers) {
  auto reader = open_reader(bytes);
  if (!reader) return std::unexpected(reader.error());
  writers = std::max(writers, 1u);
  JobBoard board(8 * std::size_t{writers});
  Writers threads(bytes, board, writers);
  KnownFolders parents;
  for (std::uint64_t index = 0; !board.failed_before(index); ++index) {
    auto header = next_header(reader->get(), index == 0);
    if (!header) {
      board.fail(index, std::move(header.error()));
      break;
    }
    if (*header == nullptr) break;
    const ZipEntryHeader local = header_at(headers, index);
    auto target = entry_target(*header, local, folder);
    if (!target) {
      board.fail(index, std::move(target.error()));
      break;
    }
    if (target->directory) {
      if (auto made = make_folder(target->path); !made) {
        board.fail(index, std::move(made.error()));
        break;
      }
      continue;
    }
    FileJob job = plan_file(index, local, target->path, parents, board);
    const bool made = job.file.has_value();
    if (!board.post(std::move(job)) || !made) break;
  }
  threads.finish();
  return board.result();
}

}  // namespace ambrook
