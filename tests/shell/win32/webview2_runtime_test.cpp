// Whether the WebView2 runtime is installed: the rule over the registry's
// answers, and the reader of the system's registry.
#include "shell/win32/webview2_runtime.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <utility>

namespace ambrook::win32 {
namespace {

// Answers "pv" of the runtime's client key per view; nothing else exists.
class FakeRegistry final : public RegistryReader {
 public:
  // Each view maps to the "pv" string it holds. A view missing from the map answers nothing at
  // all, which is not the same as a view that holds an empty string.
  explicit FakeRegistry(std::map<RegistryView, std::wstring> versions)
      : versions_(std::move(versions)) {}

 private:
  std::optional<std::wstring> read_string_impl(RegistryView view, const std::wstring& key,
                                               const std::wstring& value) const override {
    // Only the runtime's client key and its "pv" value are answered, so a reader that asks for any
    // other key or value name gets nullopt whatever the map holds.
    if (key != kWebView2ClientKey || value != L"pv") return std::nullopt;
    auto found = versions_.find(view);
    if (found == versions_.end()) return std::nullopt;
    return found->second;
  }
  std::map<RegistryView, std::wstring> versions_;
};

TEST(WebView2Runtime, IsInstalledWhenAnyViewHoldsARealVersion) {
  using enum RegistryView;
  struct Case {
    const char* name;
    std::map<RegistryView, std::wstring> versions;
    bool installed;
  } cases[] = {
      {"no key anywhere", {}, false},
      {"machine, 32-bit view", {{kMachine32, L"120.0.2210.91"}}, true},
      {"machine, 64-bit view", {{kMachine, L"120.0.2210.91"}}, true},
      {"user", {{kUser, L"120.0.2210.91"}}, true},
      {"empty version", {{kMachine32, L""}}, false},
      {"version 0.0.0.0", {{kMachine32, L"0.0.0.0"}, {kUser, L"0.0.0.0"}}, false},
      {"a removed machine install, a user install",
       {{kMachine, L"0.0.0.0"}, {kUser, L"1.0"}},
       true},
      {"a version that only starts like 0.0.0.0", {{kUser, L"0.0.0.01"}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh FakeRegistry is built for each case and passed as a temporary, so no answers carry
    // over between cases.
    EXPECT_EQ(webview2_runtime_installed(FakeRegistry(c.versions)), c.installed);
  }
}

// A key of the tests' own under a root, removed again at the end.
class ScratchKey {
 public:
  // The view is 0 or a WOW64 flag, ORed into the access mask. This means the key is made, written
  // and deleted in the same registry view. If creation fails, for example without rights to
  // HKEY_LOCAL_MACHINE, created_ stays false and the destructor leaves the registry alone.
  ScratchKey(HKEY root, REGSAM view) : root_(root), view_(view) {
    HKEY key = nullptr;
    created_ = RegCreateKeyExW(root, kPath, 0, nullptr, 0, KEY_SET_VALUE | view, nullptr, &key,
                               nullptr) == ERROR_SUCCESS;
    // The handle is needed only to create the key. It is closed at once, and set opens the key
    // again for each value.
    if (created_) RegCloseKey(key);
  }
  ~ScratchKey() {
    // RegDeleteKeyExW removes only a key with no subkeys. The tests add only values, so the whole
    // scratch key goes.
    if (created_) RegDeleteKeyExW(root_, kPath, view_, 0);
  }
  bool created() const { return created_; }
  void set(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    // An ASSERT here leaves only set, not the calling test. The failure is still recorded, and the
    // test goes on.
    ASSERT_EQ(RegOpenKeyExW(root_, kPath, 0, KEY_SET_VALUE | view_, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  void set_text(const wchar_t* name, const std::wstring& text) {
    set(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }

  static constexpr wchar_t kPath[] = L"Software\\AmbrookRuntimeKeyTest";

 private:
  HKEY root_;
  REGSAM view_;
  bool created_ = false;
};

TEST(SystemRegistry, ReadsStringValuesOnly) {
  ScratchKey key(HKEY_CURRENT_USER, 0);
  ASSERT_TRUE(key.created());
  std::wstring long_version(300, L'7');  // longer than the reader's first buffer
  key.set_text(L"pv", L"120.0.2210.91");
  key.set_text(L"long", long_version);
  key.set_text(L"empty", L"");
  DWORD number = 5;
  // A REG_DWORD value shows that a value of a non-string type reads as nullopt, like a missing
  // value.
  key.set(L"number", REG_DWORD, &number, sizeof number);

  const RegistryReader& registry = system_registry();
  struct Case {
    const wchar_t* value;
    std::optional<std::wstring> text;
  } cases[] = {
      {L"pv", L"120.0.2210.91"}, {L"long", long_version},    {L"empty", L""},
      {L"number", std::nullopt}, {L"missing", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.value)));
    // kUser reads under HKEY_CURRENT_USER, where the scratch key was made with view 0.
    EXPECT_EQ(registry.read_string(RegistryView::kUser, ScratchKey::kPath, c.value), c.text);
  }
  EXPECT_EQ(registry.read_string(RegistryView::kUser, L"Software\\AmbrookNoSuchKeyTest", L"pv"),
            std::nullopt);
}

TEST(SystemRegistry, ReadsEachViewOfTheMachine) {
  // The key exists only in the 32-bit view of the machine. The kMachine and kUser reads below must
  // therefore not find it.
  ScratchKey only_32_bit(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
  // Writing under HKEY_LOCAL_MACHINE needs rights that an unelevated run lacks, so the test is
  // skipped rather than failed.
  if (!only_32_bit.created()) GTEST_SKIP() << "the machine's registry cannot be written here";
  only_32_bit.set_text(L"pv", L"1.2.3.4");

  const RegistryReader& registry = system_registry();
  EXPECT_EQ(registry.read_string(RegistryView::kMachine32, ScratchKey::kPath, L"pv"), L"1.2.3.4");
  EXPECT_EQ(registry.read_string(RegistryView::kMachine, ScratchKey::kPath, L"pv"), std::nullopt);
  EXPECT_EQ(registry.read_string(RegistryView::kUser, ScratchKey::kPath, L"pv"), std::nullopt);
}

}  // namespace
}  // namespace ambrook::win32
