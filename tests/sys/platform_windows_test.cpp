#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "sys/platform.h"
#include "windows_files.h"

namespace ambrook::sys {
namespace {

using test::read_file;
using TestFolder = testing::ScratchFolder;
using test::write_file;
using ::testing::MatchesRegex;

// The TMP variable, which both GetTempPath2W and GetTempPathW read first, set for one scope.
class TemporaryTmp {
 public:
  explicit TemporaryTmp(const std::wstring& value) {
    wchar_t old[MAX_PATH + 1];
    DWORD length = GetEnvironmentVariableW(L"TMP", old, MAX_PATH + 1);
    had_ = length > 0 && length <= MAX_PATH;
    if (had_) old_.assign(old, length);
    SetEnvironmentVariableW(L"TMP", value.c_str());
  }
  ~TemporaryTmp() { SetEnvironmentVariableW(L"TMP", had_ ? old_.c_str() : nullptr); }

 private:
  bool had_ = false;
  std::wstring old_;
};

template <typename T>
std::string error_of(const std::expected<T, std::string>& result) {
  return result ? "<success>" : result.error();
}

TEST(ErrorText, IsTheSystemMessageWithoutLineBreakAndTheCode) {
  TestFolder folder;
  write_file(folder / L"locked.txt", "x");
  HANDLE locked = CreateFileW((folder / L"locked.txt").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);

  struct Case {
    const char* what;
    std::function<std::string()> fail;  // the error text, or "<success>"
    int code;
  } cases[] = {
      {"missing file", [&] { return error_of(read_whole_file(folder / L"missing.txt")); },
       ERROR_FILE_NOT_FOUND},
      {"missing folder on the way",
       [&] { return error_of(write_whole_file(folder / L"missing" / L"x.txt", "x")); },
       ERROR_PATH_NOT_FOUND},
      {"folder written as a file", [&] { return error_of(write_whole_file(folder.path(), "x")); },
       ERROR_ACCESS_DENIED},
      {"file held open without sharing",
       [&] { return error_of(read_whole_file(folder / L"locked.txt")); }, ERROR_SHARING_VIOLATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error = c.fail();
    std::string suffix = " (os error " + std::to_string(c.code) + ")";
    EXPECT_EQ(error, error_text(c.code));
    EXPECT_THAT(error, MatchesRegex(".*\\S \\(os error \\d+\\)"));
    EXPECT_TRUE(error.ends_with(suffix)) << error;
    EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << error;
    EXPECT_GT(error.size(), suffix.size() + 1);
  }
  CloseHandle(locked);

  EXPECT_EQ(error_text(987654), "Unknown error (os error 987654)");
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(last_error_text(), error_text(ERROR_ACCESS_DENIED));
}

TEST(PathText, ConvertsBetweenUtf8AndTheSystemsUtf16) {
  struct Case {
    const char* utf8;
    std::wstring wide;
  } cases[] = {
      {"C:\\Program Files\\Common Files\\OFX\\Plugins",
       L"C:\\Program Files\\Common Files\\OFX\\Plugins"},
      {"C:\\Users\\Jos\xC3\xA9\\AppData", L"C:\\Users\\Jos\u00E9\\AppData"},
      {"C:\\50%\\%TEMP%", L"C:\\50%\\%TEMP%"},
      {"\xE6\x97\xA5\xE6\x9C\xAC\\\xF0\x9F\x8E\x9B", L"\u65E5\u672C\\\U0001F39B"},
      {"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    fs::path path = path_from_utf8(c.utf8);
    EXPECT_EQ(path.native(), c.wide);
    EXPECT_EQ(path_to_utf8(path), c.utf8);
  }
}

TEST(PathText, ReadsInvalidUtf8AsReplacementCharacters) {
  EXPECT_EQ(path_from_utf8("a\xFF"
                           "b\xC3")
                .native(),
            L"a\uFFFDb\uFFFD");
}

TEST(PathText, RefusesAPathWithAnUnpairedSurrogate) {
  for (std::wstring bad : {std::wstring(L"C:\\a\xD800"), std::wstring(L"C:\\\xDC00x"),
                           std::wstring(L"\xDBFF\xDBFF")}) {
    auto text = path_to_utf8(fs::path(bad));
    ASSERT_FALSE(text.has_value());
    EXPECT_TRUE(text.error().starts_with("path is not valid Unicode: ")) << text.error();
    EXPECT_NE(text.error().find("\xEF\xBF\xBD"), std::string::npos) << "U+FFFD stands in";
  }
}

TEST(OpenWithDefaultProgram, ReportsAUrlThatNoProgramTakes) {
  auto opened = open_with_default_program("ambrook-no-such-scheme:x");
  ASSERT_FALSE(opened.has_value());
  EXPECT_THAT(opened.error(), MatchesRegex("failed to open ambrook-no-such-scheme:x: .+ "
                                           "\\(os error \\d+\\)"));
}

TEST(PlatformValues, AreTheWindowsOnes) {
  EXPECT_EQ(path_separator(), '\\');
  EXPECT_EQ(path_to_utf8(OFX_PLUGIN_FOLDER), "C:\\Program Files\\Common Files\\OFX\\Plugins");
  EXPECT_EQ(path_to_utf8(OFX_PLUGIN_FOLDER / L"Vornix.ofx.bundle"),
            "C:\\Program Files\\Common Files\\OFX\\Plugins\\Vornix.ofx.bundle");
}

TEST(UserTempFolder, IsTheSystemsTemporaryFolderWithoutFinalSeparator) {
  TestFolder base(L"Jos\u00E9 50%");
  fs::path expected = base.path();
  for (const std::wstring& tmp : {expected.native(), expected.native() + L"\\"}) {
    SCOPED_TRACE(path_to_utf8(fs::path(tmp)).value_or("?"));
    TemporaryTmp scope(tmp);
    EXPECT_EQ(user_temp_folder(), expected);
  }
}

TEST(UserTempFolder, CanHoldAnUnpairedSurrogateThatPathTextRefuses) {
  TemporaryTmp scope(L"C:\\temp\\bad\xD800name");
  auto folder = user_temp_folder();
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_EQ(folder->native(), L"C:\\temp\\bad\xD800name");
  EXPECT_FALSE(path_to_utf8(*folder / L"ambrook-ofx-install").has_value());
}

TEST(PathExists, FollowsLinks) {
  TestFolder folder;
  write_file(folder / L"file", "x");
  test::make_folder(folder / L"gone");
  test::make_junction(folder / L"to-folder", folder.path());
  test::make_junction(folder / L"to-nothing", folder / L"gone");
  ASSERT_TRUE(RemoveDirectoryW((folder / L"gone").c_str()));

  EXPECT_TRUE(path_exists(folder.path()));
  EXPECT_TRUE(path_exists(folder / L"file"));
  EXPECT_TRUE(path_exists(folder / L"to-folder"));
  EXPECT_FALSE(path_exists(folder / L"to-nothing"));
  EXPECT_FALSE(path_exists(folder / L"missing"));
  EXPECT_FALSE(path_exists(folder / L"missing" / L"deeper"));
}

TEST(CreateFolders, MakesMissingParentsAndAcceptsAnExistingFolder) {
  TestFolder folder;
  for (const fs::path& path : {folder / L"a" / L"b" / L"c", folder / L"a" / L"b" / L"c",
                               folder / L"a" / L"d\\", folder / L"Jos\u00E9" / L"%x%"}) {
    SCOPED_TRACE(path.string());
    auto created = create_folders(path);
    ASSERT_TRUE(created.has_value()) << created.error();
    EXPECT_NE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  }
}

TEST(CreateFolders, FailsWhereAFileIsInTheWay) {
  TestFolder folder;
  write_file(folder / L"file", "x");
  for (const fs::path& path : {folder / L"file", folder / L"file" / L"below"}) {
    SCOPED_TRACE(path.string());
    auto created = create_folders(path);
    ASSERT_FALSE(created.has_value());
    EXPECT_THAT(created.error(), MatchesRegex(".+ \\(os error \\d+\\)"));
  }
}

TEST(ListFolder, GivesNamesAndTellsFoldersFromLinks) {
  TestFolder folder;
  TestFolder outside;
  test::make_folder(folder / L"sub");
  write_file(folder / L"file.txt", "x");
  write_file(folder / L"Jos\u00E9.txt", "");
  test::make_junction(folder / L"junction", outside.path());

  auto listed = list_folder(folder.path());
  ASSERT_TRUE(listed.has_value()) << listed.error();
  std::vector<std::pair<std::wstring, bool>> entries;
  for (const FolderEntry& entry : *listed)
    entries.emplace_back(entry.name.native(), entry.is_folder);
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(
      entries,
      (std::vector<std::pair<std::wstring, bool>>{
          {L"Jos\u00E9.txt", false}, {L"file.txt", false}, {L"junction", false}, {L"sub", true}}));

  auto empty = list_folder(folder / L"sub");
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_TRUE(empty->empty());

  auto missing = list_folder(folder / L"missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), error_text(ERROR_PATH_NOT_FOUND));
}

TEST(RemoveTree, RemovesLinksAsLinksAndLeavesTheirTargets) {
  TestFolder folder;
  TestFolder outside;
  write_file(outside / L"keep.txt", "kept");
  fs::path tree = folder / L"tree";
  test::make_folder(tree);
  test::make_folder(tree / L"a");
  test::make_folder(tree / L"a" / L"empty");
  write_file(tree / L"a" / L"b.txt", "b");
  write_file(tree / L"top.txt", "t");
  test::make_junction(tree / L"a" / L"link", outside.path());

  auto removed = remove_tree(tree);
  EXPECT_EQ(read_file(outside / L"keep.txt"), "kept");
  // Wine removes a folder link only together with its target, and refuses while that holds files.
  if (test::running_under_wine()) return;
  ASSERT_TRUE(removed.has_value()) << removed.error();
  EXPECT_EQ(GetFileAttributesW(tree.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(RemoveTree, TakesFilesLinksTrailingSeparatorsAndMissingPaths) {
  TestFolder folder;
  TestFolder outside;
  write_file(outside / L"keep.txt", "kept");
  write_file(folder / L"file", "x");
  test::make_folder(folder / L"with-separator");
  test::make_junction(folder / L"junction", outside.path());

  for (const fs::path& path : {folder / L"file", folder / L"with-separator\\", folder / L"junction",
                               folder / L"missing", folder / L"missing" / L"deeper"}) {
    SCOPED_TRACE(path.string());
    auto removed = remove_tree(path);
    EXPECT_EQ(read_file(outside / L"keep.txt"), "kept");
    if (test::running_under_wine() && path.filename() == L"junction") continue;  // as above
    ASSERT_TRUE(removed.has_value()) << removed.error();
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST(RemoveTree, ReportsAFileItCannotRemove) {
  TestFolder folder;
  test::make_folder(folder / L"tree");
  write_file(folder / L"tree" / L"open.txt", "x");
  HANDLE open = CreateFileW((folder / L"tree" / L"open.txt").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  auto removed = remove_tree(folder / L"tree");
  CloseHandle(open);
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error(), error_text(ERROR_SHARING_VIOLATION));
}

TEST(CopyFileReplacing, ReplacesTheTargetAndReportsAMissingSource) {
  TestFolder folder;
  write_file(folder / L"from", std::string("new\0bytes", 9));
  write_file(folder / L"to", "old and longer content");
  auto copied = copy_file_replacing(folder / L"from", folder / L"to");
  ASSERT_TRUE(copied.has_value()) << copied.error();
  EXPECT_EQ(read_file(folder / L"to"), std::string("new\0bytes", 9));

  auto missing = copy_file_replacing(folder / L"missing", folder / L"to");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), error_text(ERROR_FILE_NOT_FOUND));
}

TEST(WholeFiles, KeepEveryByteAndTruncate) {
  TestFolder folder;
  std::string big(200000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  for (const std::string& bytes : {big, std::string("\r\n\x1a\0", 4), std::string()}) {
    SCOPED_TRACE(bytes.size());
    ASSERT_TRUE(write_whole_file(folder / L"f.bin", bytes).has_value());
    EXPECT_EQ(read_file(folder / L"f.bin"), bytes);
    EXPECT_EQ(read_whole_file(folder / L"f.bin"), bytes);
  }
}

TEST(OutputFile, WritesPiecesInOrderAndClosesWhenDestroyed) {
  TestFolder folder;
  write_file(folder / L"out", "previous content");
  {
    auto file = OutputFile::create(folder / L"out");
    ASSERT_TRUE(file.has_value()) << file.error();
    OutputFile moved = std::move(*file);
    for (std::string_view piece : {"one ", "two"}) {
      ASSERT_TRUE(moved.write(std::as_bytes(std::span(piece.data(), piece.size()))).has_value());
    }
  }
  EXPECT_EQ(read_file(folder / L"out"), "one two");
  EXPECT_TRUE(DeleteFileW((folder / L"out").c_str())) << "the handle was closed";

  auto refused = OutputFile::create(folder.path());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), error_text(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace ambrook::sys
