#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <memory>
#include <type_traits>

#include "program_run.h"
#include "sys/platform.h"
#include "sys/windows_text.h"

namespace ambrook::testing {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

// The caller's environment block without the proxy variables (names compared without case, as
// Windows compares them).
std::wstring environment_without_proxies() {
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* variable = strings; *variable; variable += std::wcslen(variable) + 1) {
    std::wstring_view entry(variable);
    // Names of drive folders ("=C:=C:\") start with '='.
    std::wstring name(entry.substr(0, entry.find(L'=', 1)));
    for (wchar_t& c : name) c = static_cast<wchar_t>(std::towlower(c));
    if (name.ends_with(L"_proxy")) continue;
    block.append(entry);
    block += L'\0';
  }
  FreeEnvironmentStringsW(strings);
  if (block.empty()) block += L'\0';  // an empty block still ends with two NULs
  block += L'\0';
  return block;
}

// An inheritable handle of the device NUL, for the child's standard input.
Handle null_device(SECURITY_ATTRIBUTES& inheritable) {
  HANDLE device = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inheritable, OPEN_EXISTING, 0, nullptr);
  return Handle(device != INVALID_HANDLE_VALUE ? device : nullptr);
}

// An inheritable copy of the caller's standard error, or none when it has none.
Handle inheritable_standard_error() {
  HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE copy = nullptr;
  if (errors == nullptr || errors == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), errors, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return Handle(copy);
}

}  // namespace

std::expected<ProgramRun, std::string> run_program(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments) {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) {
    return std::unexpected(sys::last_error_text());
  }
  Handle reader(read_end), writer(write_end);
  SetHandleInformation(reader.get(), HANDLE_FLAG_INHERIT, 0);
  Handle input = null_device(inheritable);
  Handle errors = inheritable_standard_error();

  // The program's name is quoted alone: the first word of a command line knows no escapes.
  std::wstring command = L"\"" + program.native() + L"\"";
  for (const std::string& argument : arguments) {
    command += L' ';
    command += sys::to_wide(quote_windows_argument(argument));
  }
  std::wstring environment = environment_without_proxies();

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.get();
  startup.hStdOutput = writer.get();
  startup.hStdError = errors.get();
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr,
                      &startup, &started)) {
    return std::unexpected(sys::last_error_text());
  }
  Handle process(started.hProcess), thread(started.hThread);
  writer.reset();  // the child's copy is the only writer left: reading ends when it ends

  ProgramRun run;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(reader.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
    run.output.append(buffer, got);
  }
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.get(), &code)) {
    return std::unexpected(sys::last_error_text());
  }
  run.exit_code = static_cast<int>(code);
  return run;
}

std::filesystem::path invoke_probe() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);  // cut short: try a larger buffer
  }
  return std::filesystem::path(path).parent_path() / L"ambrook-invoke.exe";
}

}  // namespace ambrook::testing
