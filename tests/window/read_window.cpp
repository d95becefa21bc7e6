// Reads a top-level window of another program back from the system, for the program tests:
//   ambrook-read-window TITLE
// Waits up to 30 s for a visible top-level window with the title, then prints one fact a line:
//   class NAME          the window's class
//   owner none|window   whether another window owns it
//   client WxH          the client area in pixels
//   frame fixed|sizing  whether it has a sizing frame
//   maximize yes|no     whether it has a maximise box
//   child CLASS TEXT    each child window, depth first; an icon control's text is "(icon)" when
//                       it holds an icon, "(no icon)" when not
// Texts are UTF-8, their line breaks written "\n" and their backslashes "\\". Exits with 1 when
// no such window appears.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sys/windows_text.h"

namespace {

std::wstring text_of(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring class_of(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::string escaped(std::wstring_view text) {
  std::string out;
  for (char c : ambrook::sys::to_utf8(text)) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

struct Search {
  std::wstring title;
  HWND found = nullptr;
};

HWND find_visible(const std::wstring& title) {
  Search search{title};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& wanted = *reinterpret_cast<Search*>(data);
        if (!IsWindowVisible(window) || text_of(window) != wanted.title) return TRUE;
        wanted.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

void print(const std::string& line) { std::printf("%s\n", line.c_str()); }

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count != 2) {
    std::fprintf(stderr, "usage: ambrook-read-window TITLE\n");
    return 2;
  }
  std::wstring title = arguments[1];

  HWND window = nullptr;
  for (int tries = 0; tries < 300 && !(window = find_visible(title)); ++tries) Sleep(100);
  if (!window) {
    std::fprintf(stderr, "no visible window titled \"%s\"\n", escaped(title).c_str());
    return 1;
  }

  print("class " + escaped(class_of(window)));
  print(std::string("owner ") + (GetWindow(window, GW_OWNER) ? "window" : "none"));
  RECT client{};
  GetClientRect(window, &client);
  print("client " + std::to_string(client.right - client.left) + "x" +
        std::to_string(client.bottom - client.top));
  auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  print(std::string("frame ") + (style & WS_THICKFRAME ? "sizing" : "fixed"));
  print(std::string("maximize ") + (style & WS_MAXIMIZEBOX ? "yes" : "no"));

  std::vector<HWND> children;
  EnumChildWindows(
      window,
      [](HWND child, LPARAM found) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    std::wstring name = class_of(child);
    std::string text = escaped(text_of(child));
    auto child_style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
    if (name == L"Static" && (child_style & SS_TYPEMASK) == SS_ICON)
      text = SendMessageW(child, STM_GETICON, 0, 0) ? "(icon)" : "(no icon)";
    print("child " + escaped(name) + " " + text);
  }
  std::fflush(stdout);
  return 0;
}
