#pragma once

// Whether the WebView2 runtime is installed, as its installer records it.

#include <optional>
#include <string>
#include <string_view>

namespace ambrook::win32 {

// The registry views that can record the runtime.
enum class RegistryView {
  kMachine,    // HKEY_LOCAL_MACHINE, the 64-bit view
  kMachine32,  // HKEY_LOCAL_MACHINE, the 32-bit view (WOW6432Node)
  kUser,       // HKEY_CURRENT_USER
};

// Reads string values of the registry. Tests answer with values of their own.
class RegistryReader {
 public:
  virtual ~RegistryReader() = default;

  // The value's text; none when the key or the value is missing or the value
  // is not a string.
  std::optional<std::wstring> read_string(RegistryView view, std::wstring_view key,
                                          std::wstring_view value) const;

 private:
  virtual std::optional<std::wstring> read_string_impl(RegistryView view, const std::wstring& key,
                                                       const std::wstring& value) const = 0;
};

// The system's registry.
const RegistryReader& system_registry();

// The runtime's client key below each view's root.
inline constexpr std::wstring_view kWebView2ClientKey =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// Whether the runtime is installed for this user: its client key in either
// view of the machine's registry or in the user's holds a version "pv" that
// is neither empty nor "0.0.0.0".
bool webview2_runtime_installed(const RegistryReader& registry);

}  // namespace ambrook::win32
