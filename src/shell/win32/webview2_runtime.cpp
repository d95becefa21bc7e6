/*
 * Reads registry strings through RegistryReader. read_string refuses an empty key and passes
 * copies to read_string_impl. SystemRegistry opens the key in the chosen view and reads a REG_SZ
 * value. webview2_runtime_installed asks three views for the runtime's version.
 */
#include "shell/win32/webview2_runtime.h"

#include <windows.h>

#include "shell/win32/owned.h"

namespace ambrook::win32 {
namespace {

class SystemRegistry final : public RegistryReader {
  std::optional<std::wstring> read_string_impl(RegistryView view, const std::wstring& key,
                                               const std::wstring& value) const override {
    // The user view takes no WOW64 flag; the machine views name the 64- or 32-bit view, so the
    // answer does not depend on the process's bitness.
    HKEY root = view == RegistryView::kUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    REGSAM access = KEY_QUERY_VALUE;
    if (view == RegistryView::kMachine) access |= KEY_WOW64_64KEY;
    if (view == RegistryView::kMachine32) access |= KEY_WOW64_32KEY;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, access, &opened) != ERROR_SUCCESS) return std::nullopt;
    // Closes the key on every return below.
    OwnedKey owned(opened);

    std::wstring text(64, L'\0');
    for (;;) {
      auto bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
      LSTATUS status = RegGetValueW(owned.get(), nullptr, value.c_str(), RRF_RT_REG_SZ, nullptr,
                                    text.data(), &bytes);
      // Here bytes holds the size needed; the retry sizes the buffer to it plus one character, so
      // a 300-byte value gets 151.
      if (status == ERROR_MORE_DATA) {
        text.resize(bytes / sizeof(wchar_t) + 1);
        continue;
      }
      if (status != ERROR_SUCCESS) return std::nullopt;
      // On success bytes counts what was written, terminating null included: "1.2" gives 8 bytes,
      // 4 characters, then 3 once the null is dropped.
      text.resize(bytes / sizeof(wchar_t));
      if (!text.empty() && text.back() == L'\0') text.pop_back();
      return text;
    }
  }
};

}  // namespace

std::optional<std::wstring> RegistryReader::read_string(RegistryView view, std::wstring_view key,
                                                        std::wstring_view value) const {
  if (key.empty()) return std::nullopt;
  return read_string_impl(view, std::wstring(key), std::wstring(value));
}

const RegistryReader& system_registry() {
  static const SystemRegistry registry;
  return registry;
}

bool webview2_runtime_installed(const RegistryReader& registry) {
  for (RegistryView view :
       {RegistryView::kMachine32, RegistryView::kMachine, RegistryView::kUser}) {
    std::optional<std::wstring> version = registry.read_string(view, kWebView2ClientKey, L"pv");
    if (version && !version->empty() && *version != L"0.0.0.0") return true;
  }
  return false;
}

}  // namespace ambrook::win32
