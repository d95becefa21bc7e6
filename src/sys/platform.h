#pragma once

// The platform layer: file system, thread, process and desktop operations
// that the program uses, with one implementation per platform (posix.cpp,
// windows.cpp).
// Every failure is the system's error text: its message for the error code,
// " (os error ", the code in decimal and ")".

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ambrook::sys {

namespace fs = std::filesystem;

// The separator of path components in the platform's path texts.
char path_separator();

// The system-wide OFX plug-in folder.
extern const fs::path OFX_PLUGIN_FOLDER;

// The system's error text for an error code (errno, or a Windows error code).
std::string error_text(int code);
// The error text of the calling thread's last failed system call.
std::string last_error_text();

// Paths from and to UTF-8 texts. path_to_utf8 fails for a path that is not
// valid Unicode (an unpaired surrogate on Windows, invalid UTF-8 on POSIX).
fs::path path_from_utf8(std::string_view text);
std::expected<std::string, std::string> path_to_utf8(const fs::path& path);
// A path's text for error texts: path_to_utf8's text, or, for a path that is
// not valid Unicode, the same with U+FFFD in place of what is not. Throws no
// conversion error, unlike path::string().
std::string path_text(const fs::path& path);

// Whether the platform reads some plain-looking file names as devices, streams
// or roots (text/windows_names.h): true on Windows, false on POSIX.
bool reserves_windows_names();

// The user's temporary folder, the user's own. Windows: the system's folder for
// the user. POSIX: TMPDIR when set; else the folder "ambrook-UID" (UID the
// effective user's number) under the system's temporary folder, created with
// mode 0700, or, when what is there may not be the user's own
// (check_private_folder), a new folder of the same name with a unique ending.
std::expected<fs::path, std::string> user_temp_folder();

// A failed file operation, for callers that act on its cause.
struct FileError {
  enum class Cause {
    kOther,
    kRefused,  // refused for want of rights: access denied, not permitted, a read-only file system
    kInUse,    // another program holds the file (Windows), or the system uses it (a mount point)
  };
  Cause cause = Cause::kOther;
  std::string text;  // the system's error text
};

// Whether the path's metadata can be read, links followed.
bool path_exists(const fs::path& path);

// What is at a path itself, links not followed.
enum class EntryKind {
  kNone,    // nothing, or nothing that can be read
  kFolder,  // a folder that is not a link (on Windows: not a name-surrogate reparse point)
  kOther,   // a file, a link (dangling or not), or anything else
};
EntryKind entry_kind(const fs::path& path);
// Creates the folder with all missing parents; success when it exists already.
std::expected<void, std::string> create_folders(const fs::path& path);
// Creates one folder in a folder that exists; fails when anything is there already.
std::expected<void, FileError> create_folder(const fs::path& path);
// Removes a file or a folder tree; links inside are removed, never followed. A
// missing path is success.
std::expected<void, FileError> remove_tree(const fs::path& path);
// Renames a file or folder within one file system; never copies. Nothing may be
// at `to` (on POSIX an empty folder there is replaced).
std::expected<void, FileError> move_path(const fs::path& from, const fs::path& to);
// Swaps what is at the two paths, each of any kind, in one step of the file
// system (Linux: renameat2 with RENAME_EXCHANGE); both must exist in one file
// system. False, with nothing changed, where the system or the file system has
// no such step (always on Windows); the caller then moves one by one.
std::expected<bool, FileError> exchange_paths(const fs::path& first, const fs::path& second);
// Writes the files and folders of the tree at `folder` through to the disk:
// Linux: one syncfs of the file system that holds it; Windows: FlushFileBuffers
// on each file. Links inside are not followed.
std::expected<void, FileError> flush_tree(const fs::path& folder);
// Writes the folder's own entries (names added, renamed or removed) through to
// the disk: fsync of the folder on POSIX; on Windows, where the file system
// journals them, nothing.
std::expected<void, FileError> flush_folder(const fs::path& folder);
// The first file or folder of the tree at `folder`, itself included, that
// another program holds open so that it cannot be moved or removed (Windows);
// none on POSIX, where open files never stop that.
std::optional<fs::path> find_file_in_use(const fs::path& folder);

// For the temporary install folder, which must be the user's own. On POSIX:
// whether what is at `path` may be removed and made anew: not a link, owned by
// the effective user, and writable by no one else; a failure names the path and
// the cause. On Windows, where the user's temporary folder is private already,
// always success.
std::expected<void, std::string> check_private_folder(const fs::path& path);
// Creates one folder, on POSIX with mode 0700; fails when anything is there.
std::expected<void, std::string> create_private_folder(const fs::path& path);

// An exclusive lock on a lock file, held until the owner is destroyed; the lock
// file stays. Locks taken through two owners exclude each other, in one process
// as across processes.
class FileLock {
 public:
  // Creates the lock file when it is missing (never through a link) and takes
  // the lock without waiting. None when another owner holds it.
  static std::expected<std::optional<FileLock>, std::string> try_lock(const fs::path& path);
  // Takes the lock on a folder itself, which must exist and is not followed when
  // a link, without waiting; none when another owner holds it. POSIX: flock on
  // the folder, which no file left anywhere can hold. Windows has no lock on a
  // folder: there the owner holds nothing, and the lock file in the user's own
  // temporary folder is what excludes a second install.
  static std::expected<std::optional<FileLock>, std::string> try_lock_folder(const fs::path& path);
  FileLock(FileLock&&) noexcept;
  FileLock& operator=(FileLock&&) noexcept;
  ~FileLock();

 private:
  struct Handle;
  explicit FileLock(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;

  friend struct ElevatedRun run_elevated_script(const fs::path&, std::optional<FileLock>);
};

struct FolderEntry {
  fs::path name;
  // A folder that is not a link (on Windows: not a name-surrogate reparse point).
  bool is_folder = false;
};
// The entries of a folder, without "." and "..", in the order the system gives them.
std::expected<std::vector<FolderEntry>, std::string> list_folder(const fs::path& path);

// Copies one file onto the target, replacing a file that is there. A link is
// copied as the platform's one-file copy copies it.
std::expected<void, FileError> copy_file_replacing(const fs::path& from, const fs::path& to);

// Reads a whole file.
std::expected<std::string, std::string> read_whole_file(const fs::path& path);
// Reads a whole regular file of at most max_bytes, links followed, and never
// blocks on what it finds: a folder, a FIFO, a device or any other kind of
// file is refused before a byte is read, and so is a longer file.
std::expected<std::string, std::string> read_regular_file(const fs::path& path,
                                                          std::size_t max_bytes);
// Creates or truncates the file and writes all bytes.
std::expected<void, std::string> write_whole_file(const fs::path& path, std::string_view bytes);
// Replaces the file at `path` by one of the bytes so that a reader finds either
// the earlier file whole or the new one: writes them into a new file beside it,
// whose name begins with "." and ends in ".ambrook-new", writes that through to
// the disk and renames it over `path`. On any failure the new file is removed
// and what was at `path` is left as it was. A new file takes mode 0644 (POSIX).
std::expected<void, std::string> replace_file(const fs::path& path, std::string_view bytes);

// A file open for writing, created or truncated; closed when destroyed.
class OutputFile {
 public:
  static std::expected<OutputFile, std::string> create(const fs::path& path);
  // Creates the file only where nothing is at the path yet. None when something
  // is there or the file cannot be made (create then tells why).
  static std::optional<OutputFile> create_new(const fs::path& path);
  OutputFile(OutputFile&&) noexcept;
  OutputFile& operator=(OutputFile&&) noexcept;
  ~OutputFile();

  std::expected<void, std::string> write(std::span<const std::byte> bytes);

 private:
  struct Handle;
  explicit OutputFile(std::unique_ptr<Handle> handle);
  std::unique_ptr<Handle> handle_;
};

// How an install script run with administrator rights went.
struct ElevatedRun {
  enum class Outcome {
    kEnded,          // the process started and ended; exit_code holds its status
    kRefusedByUser,  // the user dismissed the elevation prompt
    kNotStarted,     // the process could not be started; exit_code holds the system's code
  };
  Outcome outcome = Outcome::kNotStarted;
  long exit_code = 0;
};

// Runs the install script with administrator rights and waits for it to end:
// cmd.exe /d /s /c ""script"" through the "runas" verb on Windows (no AutoRun
// commands; a path with two "%" or more, which cmd.exe could read as a
// variable, is given in its short form, and the run is not started when that
// still has them), pkexec /bin/sh script on Linux.
// A lock given is handed over to the run: on POSIX the run holds it as its descriptor 9, so
// that it stays held while the run lasts, even when this process ends first, and this process
// holds it no more once the run has started; Windows drops it.
ElevatedRun run_elevated_script(const fs::path& script,
                                std::optional<FileLock> lock = std::nullopt);

// What the page is told when the elevated run could not be started.
extern const std::string_view ELEVATION_NOT_STARTED_TEXT;

// Opens a URL with the desktop's default program for it.
std::expected<void, std::string> open_with_default_program(std::string_view url);

// A started thread of the system. Move-only; one that is dropped (or assigned
// over) without having been joined is detached and runs on to its end.
class SystemThread {
 public:
  SystemThread(SystemThread&&) noexcept;
  SystemThread& operator=(SystemThread&&) noexcept;
  ~SystemThread();

  // Waits for the thread to end; does nothing when it has been joined already.
  void join();

 private:
  struct Handle;
  explicit SystemThread(std::unique_ptr<Handle> handle);
  void detach() noexcept;
  std::unique_ptr<Handle> handle_;

  friend std::expected<SystemThread, std::string> start_system_thread(
      std::string_view, std::size_t, std::move_only_function<void()>);
};

// Starts a thread with the stack size (bytes) that runs the body, which must
// not throw. The system gets as much of the name as it keeps (15 bytes on
// Linux; none on Windows before 10 1607). Fails with the system's error text.
std::expected<SystemThread, std::string> start_system_thread(std::string_view name,
                                                             std::size_t stack_size,
                                                             std::move_only_function<void()> body);

// Ends the process at once with the status: no unwinding, no destructors, no
// exit handlers, no flushing of buffered output.
[[noreturn]] void exit_process(int status);

// While one lives, the C library's character conversions on the calling
// thread (those the zip reader makes of entry names) read and write UTF-8,
// whatever the process's locale. Windows needs none: it does nothing there.
class Utf8ThreadScope {
 public:
  Utf8ThreadScope();
  Utf8ThreadScope(const Utf8ThreadScope&) = delete;
  Utf8ThreadScope& operator=(const Utf8ThreadScope&) = delete;
  ~Utf8ThreadScope();

 private:
  void* utf8_ = nullptr;      // POSIX: the UTF-8 locale, when it could be made
  void* previous_ = nullptr;  // POSIX: the thread's locale before it
};

}  // namespace ambrook::sys
