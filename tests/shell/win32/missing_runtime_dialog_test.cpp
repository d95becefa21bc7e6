// The dialog that says that the WebView2 runtime is missing, read back from
// its window, and the web view maker that shows it.
#include "shell/win32/missing_runtime_dialog.h"

#include <commctrl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "shell/win32/webview2_maker.h"

namespace ambrook::win32 {
namespace {

using ::testing::ElementsAre;

// The dialog's text exactly, with its link marked up.
constexpr wchar_t kText[] =
    L"Could not find the WebView2 Runtime.\n\n"
    L"Make sure it is installed or download it from "
    L"<a href=\"https://developer.microsoft.com/microsoft-edge/webview2/\">"
    L"https://developer.microsoft.com/microsoft-edge/webview2/</a>\n\n"
    L"You may have it installed on another user account, but it is not available for this one.\n";

struct Control {
  std::wstring window_class;
  std::wstring text;
  HWND handle = nullptr;
};

std::wstring text_of(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::vector<Control> controls_of(HWND dialog) {
  std::vector<Control> controls;
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM found) -> BOOL {
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        reinterpret_cast<std::vector<Control>*>(found)->push_back({name, text_of(child), child});
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&controls));
  return controls;
}

HWND control_of_class(HWND dialog, const wchar_t* window_class) {
  for (const Control& control : controls_of(dialog))
    if (control.window_class == window_class) return control.handle;
  return nullptr;
}

// Presses Esc in the dialog: the key goes to the focused control through the
// dialog's own message loop, as a key from the keyboard does.
void press_escape(HWND dialog) {
  HWND focus = GetFocus();
  PostMessageW(focus ? focus : dialog, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  PostMessageW(focus ? focus : dialog, WM_KEYUP, VK_ESCAPE, 0xC0010001);
}

// Clicks the first point of the link control that is on a link.
bool click_link(HWND link) {
  RECT area{};
  GetClientRect(link, &area);
  for (LONG y = 0; y < area.bottom; y += 2) {
    for (LONG x = 0; x < area.right; x += 2) {
      LHITTESTINFO hit{};
      hit.pt = {x, y};
      if (!SendMessageW(link, LM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))) continue;
      SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
      SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
      return true;
    }
  }
  return false;
}

// Closes the dialog with its OK button when whatever a test did has not
// closed it within 10 s, so that a dialog that ignores the test fails the
// test instead of stalling it. One dialog at a time.
class Watchdog {
 public:
  explicit Watchdog(HWND dialog) {
    dialog_ = dialog;
    fired_ = false;
    timer_ = SetTimer(nullptr, 0, 10000, fire);
  }
  ~Watchdog() { KillTimer(nullptr, timer_); }
  // Whether the dialog had to be closed by the watchdog.
  static bool fired() { return fired_; }

 private:
  static void CALLBACK fire(HWND, UINT, UINT_PTR, DWORD) {
    fired_ = true;
    SendMessageW(dialog_, TDM_CLICK_BUTTON, IDOK, 0);
  }
  static inline HWND dialog_ = nullptr;
  static inline bool fired_ = false;
  UINT_PTR timer_ = 0;
};

// What a test does with each dialog once it has been created, under a watchdog.
struct DialogScript {
  explicit DialogScript(std::function<void(HWND)> on_dialog) : act(std::move(on_dialog)) {}

  std::function<void(HWND)> act;
  int shown = 0;
  std::optional<Watchdog> watchdog;

  // Hooks that refer to this script, which must stay where it is.
  DialogHooks hooks() {
    DialogHooks hooks;
    hooks.on_created = [this](HWND dialog) {
      ++shown;
      watchdog.emplace(dialog);
      act(dialog);
    };
    return hooks;
  }
};

TEST(MissingRuntimeDialog, IsTitledErrorWithTheErrorIconTheTextAndOneOkButton) {
  std::wstring title;
  HWND owner = nullptr;
  std::vector<Control> controls;
  HICON icon = nullptr;
  DialogScript script{[&](HWND dialog) {
    title = text_of(dialog);
    owner = GetWindow(dialog, GW_OWNER);
    controls = controls_of(dialog);
    if (HWND image = control_of_class(dialog, L"Static"))
      icon = reinterpret_cast<HICON>(SendMessageW(image, STM_GETICON, 0, 0));
    press_escape(dialog);
  }};
  auto closed = show_missing_runtime_dialog(script.hooks());
  ASSERT_TRUE(closed) << closed.error();

  EXPECT_EQ(script.shown, 1);
  EXPECT_EQ(title, L"Error");
  EXPECT_EQ(owner, nullptr);
  EXPECT_EQ(icon, LoadIconW(nullptr, IDI_ERROR));
  std::vector<std::wstring> buttons;
  std::vector<std::wstring> links;
  for (const Control& control : controls) {
    if (control.window_class == L"Button") buttons.push_back(control.text);
    if (control.window_class == L"SysLink") links.push_back(control.text);
  }
  EXPECT_THAT(buttons, ElementsAre(L"OK"));
  EXPECT_THAT(links, ElementsAre(kText));
  EXPECT_EQ(missing_runtime_text(), kText);
}

TEST(MissingRuntimeDialog, ClosesOnOkEscAndTheCloseButton) {
  struct Case {
    const char* name;
    std::function<void(HWND)> close;
  } cases[] = {
      {"Esc", press_escape},
      {"OK",
       [](HWND dialog) { PostMessageW(control_of_class(dialog, L"Button"), BM_CLICK, 0, 0); }},
      {"close button", [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogScript script{c.close};
    auto closed = show_missing_runtime_dialog(script.hooks());
    ASSERT_TRUE(closed) << closed.error();
    EXPECT_EQ(script.shown, 1);
    EXPECT_FALSE(Watchdog::fired()) << "the dialog did not close";
  }
}

TEST(MissingRuntimeDialog, ItsLinkOpensTheDownloadPage) {
  bool clicked = false;
  DialogScript script{[&](HWND dialog) {
    clicked = click_link(control_of_class(dialog, L"SysLink"));
    press_escape(dialog);
  }};
  std::vector<std::wstring> opened;
  DialogHooks hooks = script.hooks();
  hooks.open_link = [&](std::wstring_view url) { opened.emplace_back(url); };
  auto closed = show_missing_runtime_dialog(hooks);
  ASSERT_TRUE(closed) << closed.error();
  ASSERT_TRUE(clicked) << "no point of the text is on the link";
  EXPECT_THAT(opened, ElementsAre(L"https://developer.microsoft.com/microsoft-edge/webview2/"));
}

// Answers "pv" of the runtime's client key in the user's registry only.
class OneVersionRegistry final : public RegistryReader {
 public:
  explicit OneVersionRegistry(std::optional<std::wstring> version) : version_(std::move(version)) {}

 private:
  std::optional<std::wstring> read_string_impl(RegistryView view, const std::wstring& key,
                                               const std::wstring& value) const override {
    if (view != RegistryView::kUser || key != kWebView2ClientKey || value != L"pv")
      return std::nullopt;
    return version_;
  }
  std::optional<std::wstring> version_;
};

TEST(WebView2Maker, ShowsTheDialogOnlyWhenTheRuntimeIsMissingAndFailsEitherWay) {
  struct Case {
    std::optional<std::wstring> version;
    int dialogs;
    std::string cause;
  } cases[] = {
      {std::nullopt, 1, "could not find the WebView2 runtime"},
      {L"0.0.0.0", 1, "could not find the WebView2 runtime"},
      {L"120.0.2210.91", 0, "this build holds no WebView2 web view"},
  };
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.version));
    OneVersionRegistry registry(c.version);
    DialogScript script{press_escape};
    WebView2Maker maker(registry, script.hooks());
    auto made =
        maker.create(window, {[](PageCall) {}, [](std::string_view) { return SchemeResponse{}; }});
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error(), c.cause);
    EXPECT_EQ(script.shown, c.dialogs);
  }
  DestroyWindow(window);
}

}  // namespace
}  // namespace ambrook::win32
