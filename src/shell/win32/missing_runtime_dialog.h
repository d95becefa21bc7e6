#pragma once

// The dialog that tells the user that the WebView2 runtime is missing.

#include <windows.h>

#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace ambrook::win32 {

// Microsoft's download page of the runtime; the dialog's link shows and opens it.
inline constexpr std::wstring_view kWebView2DownloadPage =
    L"https://developer.microsoft.com/microsoft-edge/webview2/";

// The dialog's text, its link marked up for the task dialog.
std::wstring missing_runtime_text();

// What tests watch and replace; the program leaves both empty.
struct DialogHooks {
  // Called on the dialog's thread once the dialog has been created.
  std::function<void(HWND dialog)> on_created;
  // Opens a clicked link; empty: with the user's default program.
  std::function<void(std::wstring_view url)> open_link;
};

// Shows the task dialog titled "Error", without an owner window, with the
// error icon, the text and one OK button, and waits until it is closed (OK,
// Esc or the close button). Gives the id of the button that closed it, or the
// system's error text when the dialog cannot be shown.
std::expected<int, std::string> show_missing_runtime_dialog(const DialogHooks& hooks = {});

}  // namespace ambrook::win32
