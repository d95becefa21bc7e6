/*
 * Implements the platform layer's Linux side: path text, folders, file copying and replacing, file
 * locks, the elevated install run, threads and a per-thread UTF-8 locale. ScopedFd owns every
 * descriptor opened here, including those kept in the Handle structs of FileLock and OutputFile,
 * so each early return closes what it opened. Failures become strerror text through error_text;
 * file operations also sort the errno into a FileError cause through file_failure.
 * copy_file_replacing relies on copy_bytes and write_all, and replace_file writes a hidden
 * temporary file beside the target before renaming it into place. run_elevated_script can hand a
 * FileLock's descriptor on to the pkexec child.
 */
#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <gio/gio.h>
#include <locale.h>
#include <pthread.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "sys/platform.h"
#include "text/utf8.h"

namespace ambrook::sys {
namespace {

// Owns a file descriptor.
class ScopedFd {
 public:
  // A descriptor of -1, the default, means none; valid() tests for any value of 0 or more.
  explicit ScopedFd(int fd = -1) : fd_(fd) {}
  // The source is left at -1, so only one object ever closes the descriptor.
  ScopedFd(ScopedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept {
    // reset closes whatever this object held before taking over the other's descriptor.
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~ScopedFd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership without closing, so the caller can close the descriptor itself and check
  // the result.
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// The code's value is read as an errno, which suits the generic and system categories that
// std::filesystem reports here.
std::unexpected<std::string> failure(const std::error_code& ec) {
  return std::unexpected(error_text(ec.value()));
}

std::unexpected<std::string> last_failure() { return std::unexpected(last_error_text()); }

// Sorts an errno into the three causes; for example EROFS becomes kRefused, ETXTBSY becomes kInUse
// and ENOSPC becomes kOther.
FileError::Cause cause_of(int code) {
  switch (code) {
    case EACCES:
    case EPERM:
    case EROFS:
      return FileError::Cause::kRefused;
    case EBUSY:
    case ETXTBSY:
      return FileError::Cause::kInUse;
    default:
      return FileError::Cause::kOther;
  }
}

std::unexpected<FileError> file_failure(int code) {
  return std::unexpected(FileError{cause_of(code), error_text(code)});
}

// Writes all bytes to the descriptor: 0, or the errno of the write that failed.
int write_all(int fd, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered; the span is advanced by what was taken and the rest
    // is written on the next round, and EINTR retries the same bytes.
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return 0;
}

// Copies `size` bytes from the start of one file into another inside the kernel:
// copy_file_range within one file system (which may share the data blocks),
// else sendfile, else through a buffer.
std::expected<void, FileError> copy_bytes(int in, int out, off_t size, bool same_file_system) {
  enum class Way { kCopyFileRange, kSendfile, kBuffer };
  // Only a copy within one file system tries copy_file_range first; the other methods follow as
  // fallbacks.
  Way way = same_file_system ? Way::kCopyFileRange : Way::kSendfile;
  off_t done = 0;
  while (done < size) {
    // The bytes still owed; for example, with size 100000 and done 65536, wanted is 34464.
    const auto wanted = static_cast<std::size_t>(size - done);
    ssize_t moved = -1;
    if (way == Way::kCopyFileRange) {
      // Null offsets use and advance both descriptors' file positions, so each round, whatever the
      // method, continues where the last stopped.
      moved = ::copy_file_range(in, nullptr, out, nullptr, wanted, 0);
      // Another method is tried only when the very first call fails with an error that means this
      // method does not work for these files; any later error is reported.
      if (moved < 0 && done == 0 &&
          (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        way = Way::kSendfile;
        continue;
      }
    } else if (way == Way::kSendfile) {
      moved = ::sendfile(out, in, nullptr, wanted);
      if (moved < 0 && done == 0 && (errno == EINVAL || errno == ENOSYS)) {
        way = Way::kBuffer;
        continue;
      }
    } else {
      char buffer[65536];
      // Never more than the remaining size, so a file that grows during the copy still yields only
      // `size` bytes.
      moved = ::read(in, buffer, std::min(sizeof buffer, wanted));
      if (moved > 0) {
        const auto got = std::as_bytes(std::span(buffer, static_cast<std::size_t>(moved)));
        if (int error = write_all(out, got); error != 0) return file_failure(error);
      }
    }
    // errno still belongs to the call that just failed, since a write failure in the buffer path
    // has already returned.
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return file_failure(errno);
    if (moved == 0) break;  // the file became shorter while it was copied
    done += moved;
  }
  return {};
}

// The install script runs as root: it and its folder must be the user's own,
// not links, and not writable by others, so that no other user of a shared
// temporary folder can change what runs.
bool writable_only_by_us(const fs::path& path) {
  // lstat describes a link itself, so a link fails the S_ISLNK test, and a missing path fails the
  // lstat and counts as not ours.
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & S_IWOTH) == 0;
}

// The descriptor at which an elevated run finds the install lock (the install script's "9").
constexpr int kHandedLockDescriptor = 9;

// Linux keeps at most 15 bytes of a thread's name.
constexpr std::size_t kSystemNameLength = 15;

// Takes ownership of the heap function handed to pthread_create and frees it once it returns.
void* run_body(void* argument) {
  std::unique_ptr<std::move_only_function<void()>> body(
      static_cast<std::move_only_function<void()>*>(argument));
  (*body)();
  return nullptr;
}

// Reads from the descriptor to its end; fails with EFBIG once past max_bytes.
std::expected<std::string, std::string> read_to_end(int fd, std::size_t max_bytes) {
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_failure();
    }
    if (got == 0) return content;
    // content.size() never exceeds max_bytes, so the subtraction cannot wrap; with max_bytes 10000
    // and 8192 bytes held, a further 8192 exceeds the 1808 left and fails.
    if (static_cast<std::size_t>(got) > max_bytes - content.size()) {
      return std::unexpected(error_text(EFBIG));
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

// Each Handle holds the system object for the public class, so destroying or moving the class
// releases or transfers it.
struct SystemThread::Handle {
  pthread_t thread{};
};

struct OutputFile::Handle {
  ScopedFd fd;
};

// Closing this descriptor drops the flock taken in try_lock or try_lock_folder.
struct FileLock::Handle {
  ScopedFd fd;
};

char path_separator() { return '/'; }

const fs::path OFX_PLUGIN_FOLDER = "/usr/OFX/Plugins";

std::string error_text(int code) {
  // For example, ENOENT gives "No such file or directory (os error 2)".
  return fmt::format("{} (os error {})", std::strerror(code), code);
}

std::string last_error_text() { return error_text(errno); }

// Linux paths are byte strings, so the text's bytes become the path unchanged.
fs::path path_from_utf8(std::string_view text) { return fs::path(std::string(text)); }

std::expected<std::string, std::string> path_to_utf8(const fs::path& path) {
  const std::string& text = path.native();
  // The raw bytes go into the error message as they are.
  if (!text::is_valid_utf8(text))
    return std::unexpected(fmt::format("path is not valid Unicode: {}", text));
  return text;
}

std::string path_text(const fs::path& path) { return text::to_valid_utf8(path.native()); }

bool reserves_windows_names() { return false; }

std::expected<fs::path, std::string> user_temp_folder() {
  // A set, non-empty TMPDIR is used as given, without the ownership checks applied below.
  if (const char* set = std::getenv("TMPDIR"); set != nullptr && *set != '\0') return fs::path(set);
  // For example, effective user 1000 gives "/tmp/ambrook-1000" when P_tmpdir is "/tmp".
  const fs::path own = fs::path(P_tmpdir) / fmt::format("ambrook-{}", ::geteuid());
  // EEXIST is accepted here because whoever made the folder is checked on the next line.
  if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return last_failure();
  // check_private_folder also passes a missing path, so entry_kind, which uses lstat, must confirm
  // a real folder rather than a link or file.
  if (check_private_folder(own) && entry_kind(own) == EntryKind::kFolder) return own;
  // Another user's, or planted: a folder of our own beside it, which no one else can take.
  std::string unique = own.native() + "-XXXXXX";
  // mkdtemp replaces the six X characters and creates the folder with mode 0700, failing rather
  // than reusing one that exists.
  if (::mkdtemp(unique.data()) == nullptr) return last_failure();
  return fs::path(unique);
}

bool path_exists(const fs::path& path) {
  // stat follows links, so a link whose target is gone counts as missing.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

EntryKind entry_kind(const fs::path& path) {
  struct stat info {};
  // lstat does not follow links, so a link to a folder is kOther.
  if (::lstat(path.c_str(), &info) != 0) return EntryKind::kNone;
  return S_ISDIR(info.st_mode) ? EntryKind::kFolder : EntryKind::kOther;
}

std::expected<void, std::string> create_folders(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return failure(ec);
  return {};
}

std::expected<void, FileError> create_folder(const fs::path& path) {
  // The mode is reduced by the process umask.
  if (::mkdir(path.c_str(), 0777) != 0) return file_failure(errno);
  return {};
}

std::expected<void, FileError> remove_tree(const fs::path& path) {
  std::error_code ec;
  // A path that does not exist is removed without error.
  fs::remove_all(path, ec);
  if (ec) return file_failure(ec.value());
  return {};
}

std::expected<void, FileError> move_path(const fs::path& from, const fs::path& to) {
  // rename replaces an existing file at `to` in one step; a folder can only replace an empty
  // folder.
  if (::rename(from.c_str(), to.c_str()) != 0) return file_failure(errno);
  return {};
}

std::expected<bool, FileError> exchange_paths(const fs::path& first, const fs::path& second) {
  // RENAME_EXCHANGE swaps the two names in one step, and both must exist; false tells the caller
  // the swap is unavailable rather than failed.
  if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0) {
    return true;
  }
  // Kernels or file systems without the exchange refuse the flag itself.
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP || errno == EOPNOTSUPP) return false;
  return file_failure(errno);
}

std::expected<void, FileError> flush_tree(const fs::path& folder) {
  // syncfs writes out the whole file system holding the folder, not only the tree; O_NOFOLLOW
  // makes a link at `folder` fail to open.
  ScopedFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return file_failure(errno);
  // Since Linux 5.8 syncfs also reports a write-back failure of the file system.
  if (::syncfs(fd.get()) != 0) return file_failure(errno);
  return {};
}

std::expected<void, FileError> flush_folder(const fs::path& folder) {
  // fsync on a folder makes its entries, such as a name just renamed in, reach the disk.
  ScopedFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return file_failure(errno);
  if (::fsync(fd.get()) != 0) return file_failure(errno);
  return {};
}

std::optional<fs::path> find_file_in_use(const fs::path&) { return std::nullopt; }

std::expected<void, std::string> check_private_folder(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // A missing path passes the check.
    if (errno == ENOENT) return {};
    return last_failure();
  }
  if (S_ISLNK(info.st_mode))
    return std::unexpected(fmt::format("{} is a symbolic link", path.native()));
  if (info.st_uid != ::geteuid()) {
    return std::unexpected(fmt::format("{} belongs to another user", path.native()));
  }
  // Write access for the group or others refuses the folder; read access is allowed.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::unexpected(fmt::format("{} can be written by other users", path.native()));
  }
  return {};
}

std::expected<void, std::string> create_private_folder(const fs::path& path) {
  // Fails with EEXIST when anything is already there; the 0700 mode is reduced by the umask.
  if (::mkdir(path.c_str(), 0700) != 0) return last_failure();
  return {};
}

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

std::expected<std::optional<FileLock>, std::string> FileLock::try_lock(const fs::path& path) {
  // flock locks belong to the open file, so two opens exclude each other in one process too.
  ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return last_failure();
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    // EWOULDBLOCK means another open file holds the lock; an empty optional reports that as busy,
    // not as an error.
    if (errno == EWOULDBLOCK) return std::optional<FileLock>();
    return last_failure();
  }
  return std::optional<FileLock>(FileLock(std::make_unique<Handle>(Handle{std::move(fd)})));
}

std::expected<std::optional<FileLock>, std::string> FileLock::try_lock_folder(
    const fs::path& path) {
  // The folder itself is opened and locked, so no lock file is created.
  ScopedFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return last_failure();
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<FileLock>();
    return last_failure();
  }
  return std::optional<FileLock>(FileLock(std::make_unique<Handle>(Handle{std::move(fd)})));
}

std::expected<std::vector<FolderEntry>, std::string> list_folder(const fs::path& path) {
  // closedir runs on every return, including errors.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return last_failure();
  std::vector<FolderEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on failure; only a changed errno tells them apart,
    // so it is cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return last_failure();
      return entries;
    }
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_folder = entry->d_type == DT_DIR;
    // Only file systems that do not fill in the entry's type cost a call per entry.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      // Looked up relative to the open folder without following links, so a link to a folder is
      // not reported as a folder.
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return last_failure();
      }
      is_folder = S_ISDIR(info.st_mode);
    }
    entries.push_back({fs::path(name), is_folder});
  }
}

std::expected<void, FileError> copy_file_replacing(const fs::path& from, const fs::path& to) {
  // Copied here rather than by the library, whose copy reports a write cut short (a full disk)
  // as an input/output error. Non-blocking, so that a pipe is refused below rather than waited on.
  ScopedFd in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!in.valid()) return file_failure(errno);
  struct stat source {};
  if (::fstat(in.get(), &source) != 0) return file_failure(errno);
  // A folder is refused with EISDIR; a pipe, device or socket with ENOTSUP.
  if (!S_ISREG(source.st_mode)) return file_failure(S_ISDIR(source.st_mode) ? EISDIR : ENOTSUP);
  // Keeps the permission bits together with setuid, setgid and sticky.
  const mode_t mode = source.st_mode & 07777;
  // No O_TRUNC: an existing target keeps its content until the check below, and the mode applies
  // only if the file is created.
  ScopedFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode));
  if (!out.valid()) return file_failure(errno);
  struct stat target {};
  if (::fstat(out.get(), &target) != 0) return file_failure(errno);
  // Truncating the target only now keeps a copy onto the source itself from emptying it.
  if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) return file_failure(EEXIST);
  if (target.st_size != 0 && ::ftruncate(out.get(), 0) != 0) return file_failure(errno);
  // An existing target keeps its old mode unless it is set here to the source's.
  if ((target.st_mode & 07777) != mode && ::fchmod(out.get(), mode) != 0)
    return file_failure(errno);
  // The size from fstat bounds the copy, and equal st_dev values select the same-file-system path.
  auto copied = copy_bytes(in.get(), out.get(), source.st_size, source.st_dev == target.st_dev);
  if (!copied) return copied;
  // Closing tells a write that the file system could not keep.
  if (::close(out.release()) != 0) return file_failure(errno);
  return {};
}

std::expected<std::string, std::string> read_whole_file(const fs::path& path) {
  ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return last_failure();
  return read_to_end(fd.get(), std::numeric_limits<std::size_t>::max());
}

std::expected<std::string, std::string> read_regular_file(const fs::path& path,
                                                          std::size_t max_bytes) {
  auto refusal = [](const struct stat& info) {
    return std::unexpected(error_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
  };
  // Only what looks like a regular file is opened: opening a device may already do something.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return last_failure();
  if (!S_ISREG(info.st_mode)) return refusal(info);
  // Should the path have become a FIFO since, opening it does not wait for a writer.
  ScopedFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return last_failure();
  // Checks what was actually opened, since the path may have changed between stat and open.
  if (::fstat(fd.get(), &info) != 0) return last_failure();
  if (!S_ISREG(info.st_mode)) return refusal(info);
  return read_to_end(fd.get(), max_bytes);
}

std::expected<void, std::string> replace_file(const fs::path& path, std::string_view bytes) {
  // For example, "/cfg/a.json" gives "/cfg/.a.json.XXXXXX.ambrook-new", in the same folder so that
  // the rename stays on one file system.
  std::string temporary =
      (path.parent_path() / fmt::format(".{}.XXXXXX.ambrook-new", path.filename().native()))
          .native();
  // sizeof counts the string's final NUL, hence the 1 taken off; mkostemps replaces the six X
  // characters before this suffix.
  constexpr int kSuffixLength = sizeof ".ambrook-new" - 1;
  ScopedFd fd(::mkostemps(temporary.data(), kSuffixLength, O_CLOEXEC));
  if (!fd.valid()) return last_failure();
  // Removes the temporary file on any failure; the descriptor is closed by ScopedFd.
  auto fail = [&](int code) {
    ::unlink(temporary.c_str());
    return std::unexpected(error_text(code));
  };
  // mkostemps creates the file with mode 0600, and fchmod is not reduced by the umask.
  if (::fchmod(fd.get(), 0644) != 0) return fail(errno);
  if (int error = write_all(fd.get(), std::as_bytes(std::span(bytes))); error != 0) {
    return fail(error);
  }
  // Data reaches the disk before the rename, so the name never points at content still in memory.
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (::close(fd.release()) != 0) return fail(errno);
  // Readers see either the old file or the complete new one, never a partial write.
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
  // The new name is in place; a failure to write the folder through changes nothing a reader sees.
  (void)flush_folder(path.parent_path());
  return {};
}

OutputFile::OutputFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

std::expected<OutputFile, std::string> OutputFile::create(const fs::path& path) {
  // O_TRUNC empties an existing file; the 0644 mode applies only to a new one, reduced by the
  // umask.
  ScopedFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.valid()) return last_failure();
  return OutputFile(std::make_unique<Handle>(Handle{std::move(fd)}));
}

std::optional<OutputFile> OutputFile::create_new(const fs::path& path) {
  // O_EXCL fails when anything is at the path, even a dangling link; every failure gives nullopt
  // and the errno is not kept.
  ScopedFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!fd.valid()) return std::nullopt;
  return OutputFile(std::make_unique<Handle>(Handle{std::move(fd)}));
}

std::expected<void, std::string> OutputFile::write(std::span<const std::byte> bytes) {
  // handle_ is null in a moved-from OutputFile, so write needs an object that has not been moved
  // from.
  if (int error = write_all(handle_->fd.get(), bytes); error != 0) {
    return std::unexpected(error_text(error));
  }
  return {};
}

const std::string_view ELEVATION_NOT_STARTED_TEXT =
    "Failed to install: no administrator prompt could be started (pkexec, part of polkit, is "
    "missing or could not run). Install as root, or install polkit and try again.";

ElevatedRun run_elevated_script(const fs::path& script, std::optional<FileLock> lock) {
  // Both checks must pass before anything is run as root.
  if (!writable_only_by_us(script) || !writable_only_by_us(script.parent_path())) {
    return {ElevatedRun::Outcome::kNotStarted, EPERM};
  }
  std::string program = "pkexec", shell = "/bin/sh", script_text = script.native();
  // The strings are local copies because argv needs non-const char pointers.
  char* argv[] = {program.data(), shell.data(), script_text.data(), nullptr};
  posix_spawn_file_actions_t storage;
  // The deleter runs only after storage has been initialised and handed to actions; without a
  // lock, null actions are passed to posix_spawnp.
  std::unique_ptr<posix_spawn_file_actions_t, int (*)(posix_spawn_file_actions_t*)> actions(
      nullptr, ::posix_spawn_file_actions_destroy);
  if (lock && lock->handle_) {
    if (int error = ::posix_spawn_file_actions_init(&storage); error != 0) {
      return {ElevatedRun::Outcome::kNotStarted, error};
    }
    actions.reset(&storage);
    // The copy at 9 is not closed on exec; the script takes the lock through it.
    if (int error = ::posix_spawn_file_actions_adddup2(&storage, lock->handle_->fd.get(),
                                                       kHandedLockDescriptor);
        error != 0) {
      return {ElevatedRun::Outcome::kNotStarted, error};
    }
  }
  pid_t child = 0;
  // posix_spawnp searches PATH for pkexec, and the child gets this process's environment.
  if (int error = ::posix_spawnp(&child, "pkexec", actions.get(), nullptr, argv, environ);
      error != 0) {
    return {ElevatedRun::Outcome::kNotStarted, error};
  }
  // The child's duplicate shares the same open file, so the flock stays held after this process
  // closes its own descriptor.
  lock.reset();  // the run's now
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return {ElevatedRun::Outcome::kNotStarted, errno};
  }
  // A run killed by a signal reports 128 plus the signal, as a shell does; SIGKILL gives 137.
  if (!WIFEXITED(status)) return {ElevatedRun::Outcome::kEnded, 128 + WTERMSIG(status)};
  int code = WEXITSTATUS(status);
  // pkexec: 126 when the user dismissed the prompt, 127 when it could not run at all.
  if (code == 126) return {ElevatedRun::Outcome::kRefusedByUser, code};
  if (code == 127) return {ElevatedRun::Outcome::kNotStarted, code};
  return {ElevatedRun::Outcome::kEnded, code};
}

std::expected<void, std::string> open_with_default_program(std::string_view url) {
  GError* error = nullptr;
  bool opened = g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error);
  // error is set only on failure; unique_ptr never calls g_error_free on null.
  std::unique_ptr<GError, void (*)(GError*)> owned(error, g_error_free);
  if (opened) return {};
  return std::unexpected(
      fmt::format("failed to open {}: {}", url, owned ? owned->message : "unknown error"));
}

SystemThread::SystemThread(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
SystemThread::SystemThread(SystemThread&&) noexcept = default;
// The thread held before is detached, as the destructor does, before the other's is taken.
SystemThread& SystemThread::operator=(SystemThread&& other) noexcept {
  if (this != &other) {
    detach();
    handle_ = std::move(other.handle_);
  }
  return *this;
}
SystemThread::~SystemThread() { detach(); }

void SystemThread::detach() noexcept {
  // A detached thread frees its resources when it ends; it can no longer be joined.
  if (handle_) pthread_detach(handle_->thread);
  handle_.reset();
}

void SystemThread::join() {
  if (!handle_) return;
  // Waits for the thread to end; on an empty SystemThread, join does nothing.
  pthread_join(handle_->thread, nullptr);
  handle_.reset();
}

std::expected<SystemThread, std::string> start_system_thread(std::string_view name,
                                                             std::size_t stack_size,
                                                             std::move_only_function<void()> body) {
  // The body goes to the heap so it outlives this call; run_body frees it on the new thread.
  auto owned = std::make_unique<std::move_only_function<void()>>(std::move(body));
  auto handle = std::make_unique<SystemThread::Handle>();
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes)) return std::unexpected(error_text(error));
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  // pthread_create is attempted only if the stack size was accepted, which fails, for example,
  // below PTHREAD_STACK_MIN.
  if (!error) error = pthread_create(&handle->thread, &attributes, run_body, owned.get());
  pthread_attr_destroy(&attributes);
  if (error) return std::unexpected(error_text(error));
  // Released only after pthread_create succeeded; on any failure above, unique_ptr frees the body.
  owned.release();  // the thread's now
  // For example, "ambrook-installer-worker" becomes "ambrook-install".
  std::string system_name(name.substr(0, kSystemNameLength));
  // The result is ignored: an unnamed thread still runs.
  pthread_setname_np(handle->thread, system_name.c_str());
  return SystemThread(std::move(handle));
}

// _exit skips atexit handlers and the flushing of stdio streams.
void exit_process(int status) { _exit(status); }

// If "C.UTF-8" cannot be created, utf8_ is null, the thread's locale is left alone, and the
// destructor does nothing.
Utf8ThreadScope::Utf8ThreadScope()
    : utf8_(::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))),
      previous_(utf8_ != nullptr ? ::uselocale(static_cast<locale_t>(utf8_)) : nullptr) {}

// The previous locale is restored before the new one is freed, since a locale still in use must
// not be freed.
Utf8ThreadScope::~Utf8ThreadScope() {
  if (utf8_ == nullptr) return;
  ::uselocale(static_cast<locale_t>(previous_));
  ::freelocale(static_cast<locale_t>(utf8_));
}

}  // namespace ambrook::sys
