#include <fmt/format.h>
#include <objbase.h>
#include <process.h>
#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <limits>
#include <optional>
#include <utility>

#include "sys/platform.h"
#include "sys/windows_text.h"

namespace ambrook::sys {
namespace {

// Owns a handle that `Close` releases; INVALID_HANDLE_VALUE and null mean none.
template <auto Close>
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
  ScopedHandle(ScopedHandle&& other) noexcept
      : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, INVALID_HANDLE_VALUE));
    return *this;
  }
  ~ScopedHandle() { reset(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) Close(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_;
};
using FileHandle = ScopedHandle<&CloseHandle>;
using FindHandle = ScopedHandle<&FindClose>;

// COM for the shell's execute functions, which may hand the work to COM-based shell extensions.
class ComScope {
 public:
  ComScope()
      : initialised_(
            SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }

 private:
  bool initialised_;
};

// UTF-8 of a UTF-16 text; with WC_ERR_INVALID_CHARS none when it holds an unpaired
// surrogate, without it such a surrogate becomes U+FFFD.
std::optional<std::string> to_utf8(std::wstring_view text, DWORD flags) {
  if (text.empty()) return std::string();
  auto size = static_cast<int>(text.size());
  int length = WideCharToMultiByte(CP_UTF8, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length == 0) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, flags, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::unexpected<std::string> failure(DWORD code) {
  return std::unexpected(error_text(static_cast<int>(code)));
}

std::unexpected<std::string> last_failure() { return failure(GetLastError()); }

FileError::Cause cause_of(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD:
      return FileError::Cause::kRefused;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return FileError::Cause::kInUse;
    default:
      return FileError::Cause::kOther;
  }
}

std::unexpected<FileError> file_failure(DWORD code) {
  return std::unexpected(FileError{cause_of(code), error_text(static_cast<int>(code))});
}

std::unexpected<FileError> last_file_failure() { return file_failure(GetLastError()); }

bool is_folder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A folder whose entries belong to it: not a symbolic link, junction or other name-surrogate
// reparse point, which only stands for another path. A reparse point without a tag (tag 0 is
// reserved; Wine shows a Unix symbolic link so) is taken as a link too.
bool is_own_folder(DWORD attributes, DWORD reparse_tag) {
  if (!is_folder(attributes)) return false;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  return reparse_tag != 0 && !IsReparseTagNameSurrogate(reparse_tag);
}

// The path without separators at its end, except for a root such as "C:\".
fs::path without_final_separator(fs::path path) {
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

// Calls `visit(name, attributes, reparse_tag)` for each entry of the folder but "." and "..",
// in the order the system gives them. Stops at the first failure that `visit` returns.
template <typename Visit>
std::expected<void, FileError> for_each_entry(const fs::path& folder, Visit&& visit) {
  WIN32_FIND_DATAW data{};
  FindHandle find(FindFirstFileW((folder / L"*").c_str(), &data));
  if (!find.valid()) {
    DWORD code = GetLastError();
    // An empty drive root has no "." entry either.
    if (code == ERROR_FILE_NOT_FOUND && is_folder(GetFileAttributesW(folder.c_str()))) return {};
    return file_failure(code);
  }
  do {
    std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    DWORD tag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
    if (auto visited = visit(fs::path(name), data.dwFileAttributes, tag); !visited) return visited;
  } while (FindNextFileW(find.get(), &data));
  if (DWORD code = GetLastError(); code != ERROR_NO_MORE_FILES) return file_failure(code);
  return {};
}

// Whether another program holds the file or folder open so that it cannot be moved or removed:
// opened without sharing deletion. Asking for the right to delete finds any such holder; where
// that right is not given, asking to read finds the holders that share no reading.
bool held_by_another(const fs::path& path) {
  for (DWORD access : {DWORD{DELETE}, DWORD{GENERIC_READ}}) {
    FileHandle file(CreateFileW(
        path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.valid()) return false;
    DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION) return true;
    if (code != ERROR_ACCESS_DENIED) return false;
  }
  return false;
}

// The first entry below `folder`, in listing order and depth first, that another program holds.
std::optional<fs::path> find_held_entry(const fs::path& folder) {
  std::vector<std::pair<fs::path, bool>> entries;  // path, whether it is an own folder
  (void)for_each_entry(folder, [&](const fs::path& name, DWORD attributes, DWORD tag) {
    entries.emplace_back(folder / name, is_own_folder(attributes, tag));
    return std::expected<void, FileError>();
  });
  for (const auto& [path, own_folder] : entries) {
    if (held_by_another(path)) return path;
    if (own_folder) {
      if (auto held = find_held_entry(path)) return held;
    }
  }
  return std::nullopt;
}

std::expected<void, FileError> remove_entry(const fs::path& path, DWORD attributes,
                                            DWORD reparse_tag) {
  if (is_own_folder(attributes, reparse_tag)) {
    auto emptied = for_each_entry(path, [&](const fs::path& name, DWORD child, DWORD child_tag) {
      return remove_entry(path / name, child, child_tag);
    });
    if (!emptied) return emptied;
  }
  // A link to a folder is itself a folder entry: removing it leaves its target alone.
  BOOL removed = is_folder(attributes) ? RemoveDirectoryW(path.c_str()) : DeleteFileW(path.c_str());
  if (!removed) return last_file_failure();
  return {};
}

// The reparse tag of a path whose attributes name a reparse point.
DWORD reparse_tag_of(const fs::path& path) {
  WIN32_FIND_DATAW data{};
  FindHandle find(FindFirstFileW(path.c_str(), &data));
  return find.valid() ? data.dwReserved0 : 0;
}

unsigned __stdcall run_body(void* argument) {
  std::unique_ptr<std::move_only_function<void()>> body(
      static_cast<std::move_only_function<void()>*>(argument));
  (*body)();
  return 0;
}

// SetThreadDescription exists from Windows 10 1607 on; older systems keep the thread unnamed.
void name_thread(HANDLE thread, std::string_view name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto set_description = kernel ? reinterpret_cast<SetDescription>(reinterpret_cast<void*>(
                                      GetProcAddress(kernel, "SetThreadDescription")))
                                : nullptr;
  if (set_description) set_description(thread, to_wide(name).c_str());
}

// Reads from the file to its end; fails with ERROR_FILE_TOO_LARGE once past max_bytes.
std::expected<std::string, std::string> read_to_end(HANDLE file, std::size_t max_bytes) {
  std::string content;
  char buffer[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) return last_failure();
    if (got == 0) return content;
    if (got > max_bytes - content.size()) return failure(ERROR_FILE_TOO_LARGE);
    content.append(buffer, got);
  }
}

}  // namespace

std::wstring to_wide(std::string_view text) {
  if (text.empty()) return {};
  auto size = static_cast<int>(text.size());
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string to_utf8(std::wstring_view text) { return to_utf8(text, 0).value_or(""); }

struct SystemThread::Handle {
  FileHandle thread;
};

struct OutputFile::Handle {
  FileHandle file;
};

struct FileLock::Handle {
  FileHandle file;
};

char path_separator() { return '\\'; }

const fs::path OFX_PLUGIN_FOLDER = L"C:\\Program Files\\Common Files\\OFX\\Plugins";

std::string error_text(int code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view message(buffer, buffer != nullptr ? length : 0);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r')) {
    message.remove_suffix(1);
  }
  std::string text = message.empty() ? "Unknown error" : *to_utf8(message, 0);
  LocalFree(buffer);
  return fmt::format("{} (os error {})", text, code);
}

std::string last_error_text() { return error_text(static_cast<int>(GetLastError())); }

// Not through std::u8string: the library's conversion throws on invalid UTF-8, where the
// system's gives U+FFFD.
fs::path path_from_utf8(std::string_view text) { return fs::path(to_wide(text)); }

std::expected<std::string, std::string> path_to_utf8(const fs::path& path) {
  if (auto text = to_utf8(path.native(), WC_ERR_INVALID_CHARS)) return *text;
  return std::unexpected(
      fmt::format("path is not valid Unicode: {}", to_utf8(path.native(), 0).value_or("")));
}

std::string path_text(const fs::path& path) { return to_utf8(path.native(), 0).value_or(""); }

bool reserves_windows_names() { return true; }

std::expected<fs::path, std::string> user_temp_folder() {
  // GetTempPath2W (Windows 11 and later updates of Windows 10) gives SYSTEM processes their own
  // folder; where kernel32 lacks it, GetTempPathW has the same form.
  using GetTempPathFunction = DWORD(WINAPI*)(DWORD, LPWSTR);
  GetTempPathFunction get_temp_path = &GetTempPathW;
  if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
    if (FARPROC found = GetProcAddress(kernel, "GetTempPath2W")) {
      get_temp_path = std::bit_cast<GetTempPathFunction>(found);
    }
  }
  std::wstring folder(MAX_PATH + 1, L'\0');
  for (;;) {
    DWORD length = get_temp_path(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return last_failure();
    if (length < folder.size()) {
      folder.resize(length);
      break;
    }
    folder.resize(length);  // too small: `length` is the size needed, with the final NUL
  }
  return without_final_separator(fs::path(folder));
}

bool path_exists(const fs::path& path) {
  // Opening for no data access follows links and reads only metadata.
  FileHandle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return file.valid();
}

EntryKind entry_kind(const fs::path& path) {
  fs::path target = without_final_separator(path);
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return EntryKind::kNone;
  DWORD tag = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? reparse_tag_of(target) : 0;
  return is_own_folder(attributes, tag) ? EntryKind::kFolder : EntryKind::kOther;
}

std::expected<void, std::string> create_folders(const fs::path& path) {
  if (CreateDirectoryW(path.c_str(), nullptr)) return {};
  DWORD code = GetLastError();
  if (code == ERROR_PATH_NOT_FOUND) {
    fs::path parent = without_final_separator(path).parent_path();
    if (parent != path && !parent.empty()) {
      if (auto created = create_folders(parent); !created) return created;
      if (CreateDirectoryW(path.c_str(), nullptr)) return {};
      code = GetLastError();
    }
  }
  // Something there already is success only when it is a folder. A drive root answers
  // "access denied" rather than "already exists".
  if ((code == ERROR_ALREADY_EXISTS || code == ERROR_ACCESS_DENIED) &&
      is_folder(GetFileAttributesW(path.c_str()))) {
    return {};
  }
  return failure(code);
}

std::expected<void, FileError> create_folder(const fs::path& path) {
  if (!CreateDirectoryW(path.c_str(), nullptr)) return last_file_failure();
  return {};
}

std::expected<void, FileError> remove_tree(const fs::path& path) {
  fs::path target = without_final_separator(path);
  DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return file_failure(code);
  }
  DWORD tag = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? reparse_tag_of(target) : 0;
  return remove_entry(target, attributes, tag);
}

std::expected<void, FileError> move_path(const fs::path& from, const fs::path& to) {
  // Without MOVEFILE_COPY_ALLOWED nothing is copied; without MOVEFILE_REPLACE_EXISTING nothing
  // at `to` is replaced.
  if (!MoveFileExW(from.c_str(), to.c_str(), 0)) return last_file_failure();
  return {};
}

std::expected<bool, FileError> exchange_paths(const fs::path&, const fs::path&) { return false; }

std::expected<void, FileError> flush_tree(const fs::path& folder) {
  return for_each_entry(
      folder,
      [&](const fs::path& name, DWORD attributes, DWORD tag) -> std::expected<void, FileError> {
        const fs::path path = folder / name;
        if (is_own_folder(attributes, tag)) return flush_tree(path);
        if (is_folder(attributes) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
          return {};  // a link: its target is not ours to write
        }
        FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid() || !FlushFileBuffers(file.get())) return last_file_failure();
        return {};
      });
}

std::expected<void, FileError> flush_folder(const fs::path&) { return {}; }

std::optional<fs::path> find_file_in_use(const fs::path& folder) {
  if (held_by_another(folder)) return folder;
  return find_held_entry(folder);
}

std::expected<void, std::string> check_private_folder(const fs::path&) { return {}; }

std::expected<void, std::string> create_private_folder(const fs::path& path) {
  // The folder takes the access rules of the user's temporary folder, which is the user's own.
  if (!CreateDirectoryW(path.c_str(), nullptr)) return last_failure();
  return {};
}

FileLock::FileLock(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
FileLock::FileLock(FileLock&&) noexcept = default;
FileLock& FileLock::operator=(FileLock&&) noexcept = default;
FileLock::~FileLock() = default;

std::expected<std::optional<FileLock>, std::string> FileLock::try_lock(const fs::path& path) {
  // A byte-range lock belongs to the handle, so two handles exclude each other in one process
  // too; the file itself stays open to others.
  FileHandle file(CreateFileW(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return last_failure();
  OVERLAPPED at{};
  if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    if (GetLastError() == ERROR_LOCK_VIOLATION) return std::optional<FileLock>();
    return last_failure();
  }
  // Closing the handle releases the lock.
  return std::optional<FileLock>(FileLock(std::make_unique<Handle>(Handle{std::move(file)})));
}

std::expected<std::optional<FileLock>, std::string> FileLock::try_lock_folder(const fs::path&) {
  return std::optional<FileLock>(FileLock(nullptr));
}

std::expected<std::vector<FolderEntry>, std::string> list_folder(const fs::path& path) {
  std::vector<FolderEntry> entries;
  auto listed = for_each_entry(path, [&](const fs::path& name, DWORD attributes, DWORD tag) {
    entries.push_back({name, is_own_folder(attributes, tag)});
    return std::expected<void, FileError>();
  });
  if (!listed) return std::unexpected(listed.error().text);
  return entries;
}

std::expected<void, FileError> copy_file_replacing(const fs::path& from, const fs::path& to) {
  if (!CopyFileExW(from.c_str(), to.c_str(), nullptr, nullptr, nullptr, 0)) {
    return last_file_failure();
  }
  return {};
}

std::expected<std::string, std::string> read_whole_file(const fs::path& path) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_failure();
  return read_to_end(file.get(), std::numeric_limits<std::size_t>::max());
}

std::expected<std::string, std::string> read_regular_file(const fs::path& path,
                                                          std::size_t max_bytes) {
  // Without backup semantics a folder cannot be opened (access denied).
  FileHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_failure();
  // A pipe or a character device (the console, NUL, a serial port) may never end.
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return failure(ERROR_NOT_SUPPORTED);
  if (!GetFileInformationByHandle(file.get(), &info)) return last_failure();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return failure(ERROR_ACCESS_DENIED);
  return read_to_end(file.get(), max_bytes);
}

std::expected<void, std::string> replace_file(const fs::path& path, std::string_view bytes) {
  // Unique among the processes and calls of this machine that write beside the same file.
  static std::atomic<unsigned> calls{0};
  const fs::path temporary =
      path.parent_path() /
      (L"." + path.filename().native() + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
       std::to_wstring(calls.fetch_add(1)) + L".ambrook-new");
  FileHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_failure();
  auto fail = [&](DWORD code) {
    file.reset();
    DeleteFileW(temporary.c_str());
    return failure(code);
  };
  constexpr std::size_t kMostPerCall = 1u << 30;
  while (!bytes.empty()) {
    DWORD put = 0;
    auto size = static_cast<DWORD>(std::min(bytes.size(), kMostPerCall));
    if (!WriteFile(file.get(), bytes.data(), size, &put, nullptr)) return fail(GetLastError());
    bytes.remove_prefix(put);
  }
  if (!FlushFileBuffers(file.get())) return fail(GetLastError());
  file.reset();
  if (!MoveFileExW(temporary.c_str(), path.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return fail(GetLastError());
  }
  return {};
}

OutputFile::OutputFile(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
OutputFile::OutputFile(OutputFile&&) noexcept = default;
OutputFile& OutputFile::operator=(OutputFile&&) noexcept = default;
OutputFile::~OutputFile() = default;

std::expected<OutputFile, std::string> OutputFile::create(const fs::path& path) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return last_failure();
  return OutputFile(std::make_unique<Handle>(Handle{std::move(file)}));
}

std::optional<OutputFile> OutputFile::create_new(const fs::path& path) {
  FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  return OutputFile(std::make_unique<Handle>(Handle{std::move(file)}));
}

std::expected<void, std::string> OutputFile::write(std::span<const std::byte> bytes) {
  constexpr std::size_t kMostPerCall = 1u << 30;
  while (!bytes.empty()) {
    DWORD put = 0;
    auto size = static_cast<DWORD>(std::min(bytes.size(), kMostPerCall));
    if (!WriteFile(handle_->file.get(), bytes.data(), size, &put, nullptr)) return last_failure();
    bytes = bytes.subspan(put);
  }
  return {};
}

const std::string_view ELEVATION_NOT_STARTED_TEXT =
    "Failed to install. Please right-click the installer and select 'Run as administrator'.";

ElevatedRun run_elevated_script(const fs::path& script, std::optional<FileLock>) {
  // The path goes to cmd.exe as UTF-16, so no code page touches it. cmd.exe reads "%NAME%" on
  // its command line as the variable NAME where one is defined, and no quoting stops that: a
  // path with two "%" or more is given in its short form, and one whose short form still has
  // them is not run. With /s cmd.exe takes off only the outer pair of quotes; without it, it
  // takes off the path's own quotes too when the path holds one of &<>()@^|, and then splits
  // the path there. /d: no AutoRun commands of the registry run first.
  auto could_expand = [](const std::wstring& text) { return std::ranges::count(text, L'%') >= 2; };
  std::wstring path = script.native();
  if (could_expand(path)) {
    DWORD length = GetShortPathNameW(path.c_str(), nullptr, 0);
    std::wstring short_path(length, L'\0');
    if (length == 0 || GetShortPathNameW(path.c_str(), short_path.data(), length) != length - 1) {
      return {ElevatedRun::Outcome::kNotStarted, static_cast<long>(GetLastError())};
    }
    short_path.resize(length - 1);
    if (could_expand(short_path)) return {ElevatedRun::Outcome::kNotStarted, ERROR_BAD_PATHNAME};
    path = std::move(short_path);
  }
  std::wstring parameters = L"/d /s /c \"\"" + path + L"\"\"";
  ComScope com;
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // The process handle is kept to wait for the script. The call runs on a worker thread without
  // a message loop, so it must not return before the start has been handed over.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
  info.lpVerb = L"runas";
  info.lpFile = L"cmd.exe";
  info.lpParameters = parameters.c_str();
  info.nShow = SW_HIDE;
  if (!ShellExecuteExW(&info)) {
    DWORD code = GetLastError();
    if (code == ERROR_CANCELLED)
      return {ElevatedRun::Outcome::kRefusedByUser, static_cast<long>(code)};
    return {ElevatedRun::Outcome::kNotStarted, static_cast<long>(code)};
  }
  FileHandle process(info.hProcess);
  // Started, but handed to a program that gives no process to wait for.
  if (!process.valid()) return {ElevatedRun::Outcome::kEnded, 0};
  if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0) {
    return {ElevatedRun::Outcome::kEnded, -1};
  }
  DWORD exit_code = 0;
  if (!GetExitCodeProcess(process.get(), &exit_code)) return {ElevatedRun::Outcome::kEnded, -1};
  return {ElevatedRun::Outcome::kEnded, static_cast<long>(exit_code)};
}

std::expected<void, std::string> open_with_default_program(std::string_view url) {
  std::wstring target = to_wide(url);
  ComScope com;
  auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (result > 32) return {};
  DWORD code = GetLastError();
  if (code == ERROR_SUCCESS) code = static_cast<DWORD>(result);  // the shell's own error number
  return std::unexpected(
      fmt::format("failed to open {}: {}", url, error_text(static_cast<int>(code))));
}

SystemThread::SystemThread(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}
SystemThread::SystemThread(SystemThread&&) noexcept = default;
SystemThread& SystemThread::operator=(SystemThread&& other) noexcept {
  if (this != &other) {
    detach();
    handle_ = std::move(other.handle_);
  }
  return *this;
}
SystemThread::~SystemThread() { detach(); }

void SystemThread::detach() noexcept { handle_.reset(); }  // closing the handle detaches

void SystemThread::join() {
  if (!handle_) return;
  WaitForSingleObject(handle_->thread.get(), INFINITE);
  handle_.reset();
}

std::expected<SystemThread, std::string> start_system_thread(std::string_view name,
                                                             std::size_t stack_size,
                                                             std::move_only_function<void()> body) {
  if (stack_size > UINT_MAX) return failure(ERROR_INVALID_PARAMETER);
  auto owned = std::make_unique<std::move_only_function<void()>>(std::move(body));
  // The stack size is the reservation, as the executable's own default is.
  uintptr_t thread = _beginthreadex(nullptr, static_cast<unsigned>(stack_size), run_body,
                                    owned.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == 0) return last_failure();
  owned.release();  // the thread's now
  auto handle = std::make_unique<SystemThread::Handle>(
      SystemThread::Handle{FileHandle(reinterpret_cast<HANDLE>(thread))});
  name_thread(handle->thread.get(), name);
  return SystemThread(std::move(handle));
}

void exit_process(int status) { ExitProcess(static_cast<UINT>(status)); }

Utf8ThreadScope::Utf8ThreadScope() = default;
Utf8ThreadScope::~Utf8ThreadScope() = default;

}  // namespace ambrook::sys
