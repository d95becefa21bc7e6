#include "shell/win32/missing_runtime_dialog.h"

#include <commctrl.h>

#include "sys/platform.h"
#include "sys/windows_text.h"

namespace ambrook::win32 {
namespace {

constexpr UINT_PTR kCancelAsOk = 1;

// Esc, Alt+F4 and the close button send the cancel command. Not every task
// dialog closes on it when it has no Cancel button (Wine's does not), so the
// dialog takes it as a click of its OK button, which every one closes on.
LRESULT CALLBACK cancel_as_ok(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                              DWORD_PTR) {
  if (message == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
    SendMessageW(dialog, TDM_CLICK_BUTTON, IDOK, 0);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(dialog, cancel_as_ok, kCancelAsOk);
  return DefSubclassProc(dialog, message, wparam, lparam);
}

HRESULT CALLBACK on_notification(HWND dialog, UINT notification, WPARAM, LPARAM lparam,
                                 LONG_PTR data) {
  const auto& hooks = *reinterpret_cast<const DialogHooks*>(data);
  switch (notification) {
    case TDN_CREATED:
      SetWindowSubclass(dialog, cancel_as_ok, kCancelAsOk, 0);
      if (hooks.on_created) hooks.on_created(dialog);
      break;
    case TDN_HYPERLINK_CLICKED: {
      std::wstring_view url = reinterpret_cast<const wchar_t*>(lparam);
      if (hooks.open_link) {
        hooks.open_link(url);
      } else {
        // The dialog stays open; there is nothing more to do when the link cannot be opened.
        (void)sys::open_with_default_program(sys::to_utf8(url));
      }
      break;
    }
    default:
      break;
  }
  return S_OK;
}

}  // namespace

std::wstring missing_runtime_text() {
  std::wstring page(kWebView2DownloadPage);
  return L"Could not find the WebView2 Runtime.\n\n"
         L"Make sure it is installed or download it from <a href=\"" +
         page + L"\">" + page +
         L"</a>\n\n"
         L"You may have it installed on another user account, but it is not available for this "
         L"one.\n";
}

std::expected<int, std::string> show_missing_runtime_dialog(const DialogHooks& hooks) {
  std::wstring text = missing_runtime_text();
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = nullptr;
  config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = L"Error";
  config.pszMainIcon = TD_ERROR_ICON;
  config.pszContent = text.c_str();
  config.pfCallback = on_notification;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&hooks);
  int button = 0;
  HRESULT result = TaskDialogIndirect(&config, &button, nullptr, nullptr);
  if (FAILED(result)) return std::unexpected(sys::error_text(static_cast<int>(result)));
  return button;
}

}  // namespace ambrook::win32
