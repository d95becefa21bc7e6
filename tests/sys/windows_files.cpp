/*
 * Provides the Windows fixtures that the platform tests build on: raw Win32 file writes and reads,
 * folder creation, junctions, whole-tree snapshots, Wine detection and running batch files. Fatal
 * gtest assertions inside a helper return only from that helper, so the calling test carries on
 * after them. make_junction writes a mount-point reparse buffer onto a new empty folder, or under
 * Wine has the host's ln -s make a symbolic link instead. make_tree and tree_of share one naming
 * scheme: a trailing backslash marks a folder, and tree_of marks a reparse point with a trailing
 * '@' and does not descend into it.
 */
#include "windows_files.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "sys/platform.h"

namespace ambrook::test {
namespace {

// The mount-point form of the system's reparse data buffer.
struct MountPointReparseBuffer {
  // The fields mirror the start of the system reparse buffer: after the tag and data length come
  // the offsets and lengths of the two names, in bytes, relative to the end of this header.
  DWORD reparse_tag;
  WORD reparse_data_length;
  WORD reserved;
  WORD substitute_name_offset;
  WORD substitute_name_length;
  WORD print_name_offset;
  WORD print_name_length;
};

}  // namespace

void write_file(const fs::path& path, std::string_view bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create " << path.string();
  DWORD put = 0;
  BOOL written = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  // The handle is closed before the assertion, so it is released even when the write fails.
  CloseHandle(file);
  ASSERT_TRUE(written && put == bytes.size()) << "cannot write " << path.string();
}

std::string read_file(const fs::path& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // An unopenable file reads as "<missing>" rather than failing, which lets callers compare
  // contents after a removal.
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  // Reading stops at end of file, when ReadFile succeeds with zero bytes, or on a read error.
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
    content.append(buffer, got);
  CloseHandle(file);
  return content;
}

void make_folder(const fs::path& path) {
  ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr))
      << "cannot create " << path.string() << ": error " << GetLastError();
}

namespace {

// Runs Wine's host `ln -s` on the Unix names of both paths.
void make_unix_link(const fs::path& link, const fs::path& target) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  auto unix_name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  ASSERT_NE(unix_name, nullptr);
  auto quoted = [&](const fs::path& path) {
    // The name returned for the absolute path is copied, then freed from the process heap.
    char* name = unix_name(fs::absolute(path).c_str());
    std::string text = name != nullptr ? name : "";
    HeapFree(GetProcessHeap(), 0, name);
    return L"\"" + std::wstring(text.begin(), text.end()) + L"\"";
  };
  std::wstring command = L"ln -s " + quoted(target) + L" " + quoted(link);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // Wine shows the host root as drive Z:, so this starts the host's ln program.
  ASSERT_TRUE(CreateProcessW(L"Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &process));
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Wine gives no waitable handle of a Unix process: wait (at most ten seconds) for the link.
  for (int tries = 0; tries < 500; ++tries) {
    DWORD attributes = GetFileAttributesW(link.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return;
    }
    Sleep(20);
  }
  FAIL() << "no link at " << link.string();
}

}  // namespace

void make_junction(const fs::path& link, const fs::path& target) {
  if (running_under_wine()) return make_unix_link(link, target);
  make_folder(link);
  std::wstring substitute = L"\\??\\" + fs::absolute(target).native();
  std::wstring print = fs::absolute(target).native();
  // Both names, each with its NUL, follow the header.
  std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
  std::vector<std::byte> buffer(sizeof(MountPointReparseBuffer) + names);
  MountPointReparseBuffer header{};
  header.reparse_tag = IO_REPARSE_TAG_MOUNT_POINT;
  // The data length counts everything after the first eight bytes (tag, length and reserved): the
  // four offset and length words, 8 bytes, plus the names. For a target of C:\t, the substitute
  // name has 8 characters and the print name 4, so names is (9 + 5) * 2 = 28, the data length is
  // 36, the print offset is 18 and the buffer is 16 + 28 = 44 bytes.
  header.reparse_data_length = static_cast<WORD>(8 + names);
  header.substitute_name_length = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  header.print_name_offset = static_cast<WORD>((substitute.size() + 1) * sizeof(wchar_t));
  header.print_name_length = static_cast<WORD>(print.size() * sizeof(wchar_t));
  std::memcpy(buffer.data(), &header, sizeof header);
  std::memcpy(buffer.data() + sizeof header, substitute.c_str(),
              (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(buffer.data() + sizeof header + header.print_name_offset, print.c_str(),
              (print.size() + 1) * sizeof(wchar_t));

  HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << "cannot open " << link.string();
  DWORD returned = 0;
  BOOL set = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                             static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  // The error is read before CloseHandle, which could overwrite it.
  DWORD code = GetLastError();
  CloseHandle(handle);
  ASSERT_TRUE(set) << "cannot make " << link.string() << " a junction: error " << code;
}

namespace {

void add_tree(const fs::path& folder, const std::wstring& prefix,
              std::map<std::wstring, std::string>& tree) {
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder / L"*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    // A reparse point is recorded as name plus '@' and never entered, so a junction's target does
    // not show up in the tree.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      tree[prefix + name + L"@"] = "";
    } else if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      tree[prefix + name + L"\\"] = "";
      add_tree(folder / name, prefix + name + L"\\", tree);
    } else {
      tree[prefix + name] = read_file(folder / name);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

}  // namespace

void make_tree(const fs::path& root, const std::map<std::wstring, std::string>& tree) {
  // The root and any missing parents are made first, since make_folder creates one level only.
  ASSERT_TRUE(sys::create_folders(root).has_value());
  // A folder comes before what it holds in the map's order.
  for (const auto& [name, content] : tree) {
    if (name.ends_with(L'\\')) {
      make_folder(root / name.substr(0, name.size() - 1));
    } else {
      write_file(root / name, content);
    }
  }
}

std::map<std::wstring, std::string> tree_of(const fs::path& root) {
  std::map<std::wstring, std::string> tree;
  add_tree(root, L"", tree);
  return tree;
}

bool running_under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  // Looks for an export that only Wine's ntdll provides.
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

long run_batch_file(const fs::path& batch) {
  // With /s, cmd removes only the outermost pair of quotes, so the inner quotes around the batch
  // path survive and keep a path with spaces intact.
  std::wstring command = L"cmd.exe /s /c \"\"" + batch.native() + L"\"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  CloseHandle(process.hThread);
  DWORD exit_code = 0;
  bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
               GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hProcess);
  // Returns -1 if the process cannot be started, waited on or queried, and its exit code
  // otherwise.
  return ended ? static_cast<long>(exit_code) : -1;
}

}  // namespace ambrook::test
