#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <gio/gio.h>
#include <spawn.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "sys/platform.h"

namespace ambrook::sys {
namespace {

// Owns a file descriptor.
class ScopedFd {
 public:
  explicit ScopedFd(int fd = -1) : fd_(fd) {}
  ScopedFd(ScopedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ScopedFd& operator=(ScopedFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  ~ScopedFd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

std::unexpected<std::string> failure(const std::error_code& ec) {
  return std::unexpected(error_text(ec.value()));
}

std::unexpected<std::string> last_failure() { return std::unexpected(last_error_text()); }

// Copies `size` bytes from the start of one file into another inside the kernel:
// copy_file_range within one file system (which may share the data blocks),
// else sendfile, else through a buffer.
std::expected<void, std::string> copy_bytes(int in, int out, off_t size, bool same_file_system) {
  enum class Way { kCopyFileRange, kSendfile, kBuffer };
  Way way = same_file_system ? Way::kCopyFileRange : Way::kSendfile;
  off_t done = 0;
  while (done < size) {
    const auto wanted = static_cast<std::size_t>(size - done);
    ssize_t moved = -1;
    if (way == Way::kCopyFileRange) {
      moved = ::copy_file_range(in, nullptr, out, nullptr, wanted, 0);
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
      moved = ::read(in, buffer, std::min(sizeof buffer, wanted));
      if (moved > 0) {
        const auto got = static_cast<std::size_t>(moved);
        for (std::size_t put = 0; put < got;) {
          ssize_t written = ::write(out, buffer + put, got - put);
          if (written < 0 && errno == EINTR) continue;
          if (written < 0) return last_failure();
          put += static_cast<std::size_t>(written);
        }
      }
    }
    if (moved < 0 && errno == EINTR) continue;
    if (moved < 0) return last_failure();
    if (moved == 0) break;  // the file became shorter while it was copied
    done += moved;
  }
  return {};
}

bool valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = c < 0x80           ? 1
                         : (c >> 5) == 0x6  ? 2
                         : (c >> 4) == 0xE  ? 3
                         : (c >> 3) == 0x1E ? 4
                                            : 0;
    if (length == 0 || i + length > text.size()) return false;
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// The install script runs as root: it and its folder must be the user's own,
// not links, and not writable by others, so that no other user of a shared
// temporary folder can change what runs.
bool writable_only_by_us(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & S_IWOTH) == 0;
}

}  // namespace

struct OutputFile::Handle {
  ScopedFd fd;
};

char path_separator() { return '/'; }

const fs::path OFX_PLUGIN_FOLDER = "/usr/OFX/Plugins";

std::string error_text(int code) {
  return fmt::format("{} (os error {})", std::strerror(code), code);
}

std::string last_error_text() { return error_text(errno); }

fs::path path_from_utf8(std::string_view text) { return fs::path(std::string(text)); }

std::expected<std::string, std::string> path_to_utf8(const fs::path& path) {
  const std::string& text = path.native();
  if (!valid_utf8(text)) return std::unexpected(fmt::format("path is not valid Unicode: {}", text));
  return text;
}

std::expected<fs::path, std::string> user_temp_folder() {
  std::error_code ec;
  fs::path folder = fs::temp_directory_path(ec);
  if (ec) return failure(ec);
  return folder;
}

bool path_exists(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::expected<void, std::string> create_folders(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return failure(ec);
  return {};
}

std::expected<void, std::string> remove_tree(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) return failure(ec);
  return {};
}

std::expected<std::vector<FolderEntry>, std::string> list_folder(const fs::path& path) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  if (!dir) return last_failure();
  std::vector<FolderEntry> entries;
  for (;;) {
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
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return last_failure();
      }
      is_folder = S_ISDIR(info.st_mode);
    }
    entries.push_back({fs::path(name), is_folder});
  }
}

std::expected<void, std::string> copy_file_replacing(const fs::path& from, const fs::path& to) {
  // Non-blocking, so that a pipe is refused below rather than waited on.
  ScopedFd in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!in.valid()) return last_failure();
  struct stat source {};
  if (::fstat(in.get(), &source) != 0) return last_failure();
  if (!S_ISREG(source.st_mode)) return std::unexpected(error_text(ENOTSUP));
  const mode_t mode = source.st_mode & 07777;
  ScopedFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, mode));
  if (!out.valid()) return last_failure();
  struct stat target {};
  if (::fstat(out.get(), &target) != 0) return last_failure();
  // Truncating the target only now keeps a copy onto the source itself from emptying it.
  if (target.st_dev == source.st_dev && target.st_ino == source.st_ino) {
    return std::unexpected(error_text(EEXIST));
  }
  if (target.st_size != 0 && ::ftruncate(out.get(), 0) != 0) return last_failure();
  if ((target.st_mode & 07777) != mode && ::fchmod(out.get(), mode) != 0) return last_failure();
  auto copied = copy_bytes(in.get(), out.get(), source.st_size, source.st_dev == target.st_dev);
  if (!copied) return copied;
  if (::close(out.release()) != 0) return last_failure();
  return {};
}

std::expected<std::string, std::string> read_whole_file(const fs::path& path) {
  ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return last_failure();
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_failure();
    }
    if (got == 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

OutputFile::OutputFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

std::expected<OutputFile, std::string> OutputFile::create(const fs::path& path) {
  ScopedFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.valid()) return last_failure();
  return OutputFile(std::make_unique<Handle>(Handle{std::move(fd)}));
}

std::expected<void, std::string> OutputFile::write(std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(handle_->fd.get(), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return last_failure();
    }
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return {};
}

ElevatedRun run_elevated_script(const fs::path& script) {
  if (!writable_only_by_us(script) || !writable_only_by_us(script.parent_path())) {
    return {ElevatedRun::Outcome::kNotStarted, EPERM};
  }
  std::string program = "pkexec", shell = "/bin/sh", script_text = script.native();
  char* argv[] = {program.data(), shell.data(), script_text.data(), nullptr};
  pid_t child = 0;
  if (int error = ::posix_spawnp(&child, "pkexec", nullptr, nullptr, argv, environ); error != 0) {
    return {ElevatedRun::Outcome::kNotStarted, error};
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return {ElevatedRun::Outcome::kNotStarted, errno};
  }
  if (!WIFEXITED(status)) return {ElevatedRun::Outcome::kEnded, 128 + WTERMSIG(status)};
  int code = WEXITSTATUS(status);
  // pkexec: 126 when the user dismissed the prompt, 127 when it could not run at all.
  if (code == 126) return {ElevatedRun::Outcome::kRefusedByUser, code};
  if (code == 127) return {ElevatedRun::Outcome::kNotStarted, code};
  return {ElevatedRun::Outcome::kEnded, code};
}

std::expected<void, std::string> open_with_default_program(std::string_view url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) return {};
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return std::unexpected(fmt::format("failed to open {}: {}", url, text));
}

}  // namespace ambrook::sys
