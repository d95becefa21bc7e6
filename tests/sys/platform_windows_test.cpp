/*
 * Exercises the Windows build of the platform layer from sys/platform.h against real files in
 * scratch folders: error text, conversion between UTF-8 and UTF-16 paths, the temporary folder,
 * creating, listing, removing, copying and moving files and folders, locks and whole-file input
 * and output. Fixtures come from windows_files.h for files, folders, junctions and trees, and from
 * ScratchFolder, which the tests use through operator/ and path(). Many tests force one Windows
 * error code and compare the layer's message with error_text of that code, so error_text is the
 * yardstick most failures are measured by. Tests that rely on how junctions are removed stop early
 * under Wine.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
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
  // Saves the current TMP value, if there is one, before replacing it, so the destructor can put
  // it back when the scope ends.
  explicit TemporaryTmp(const std::wstring& value) {
    wchar_t old[MAX_PATH + 1];
    DWORD length = GetEnvironmentVariableW(L"TMP", old, MAX_PATH + 1);
    // GetEnvironmentVariableW returns the length without the NUL when the value fits the buffer,
    // and the size it needs otherwise, so had_ is set only for a value that was copied whole.
    had_ = length > 0 && length <= MAX_PATH;
    if (had_) old_.assign(old, length);
    SetEnvironmentVariableW(L"TMP", value.c_str());
  }
  // Passing nullptr to SetEnvironmentVariableW deletes the variable, which restores the state of a
  // process that had no usable TMP before.
  ~TemporaryTmp() { SetEnvironmentVariableW(L"TMP", had_ ? old_.c_str() : nullptr); }

 private:
  bool had_ = false;
  std::wstring old_;
};

// Turns a result into one string so a single EXPECT_EQ covers both outcomes, and a call that
// succeeds when it should fail shows up as "<success>" in the failure message.
template <typename T>
std::string error_of(const std::expected<T, std::string>& result) {
  return result ? "<success>" : result.error();
}

TEST(ErrorText, IsTheSystemMessageWithoutLineBreakAndTheCode) {
  TestFolder folder;
  write_file(folder / L"locked.txt", "x");
  // A share mode of 0 makes every later open of this file fail with a sharing violation until the
  // handle is closed after the loop.
  HANDLE locked = CreateFileW((folder / L"locked.txt").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(locked, INVALID_HANDLE_VALUE);

  // Each case names the failure for SCOPED_TRACE, runs a call that must fail, and gives the
  // Windows code whose message that failure must carry.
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
    // For ERROR_FILE_NOT_FOUND, which is 2, the suffix is " (os error 2)".
    std::string suffix = " (os error " + std::to_string(c.code) + ")";
    EXPECT_EQ(error, error_text(c.code));
    EXPECT_THAT(error, MatchesRegex(".*\\S \\(os error \\d+\\)"));
    EXPECT_TRUE(error.ends_with(suffix)) << error;
    // FormatMessage ends its text with a line break, so this confirms that error_text strips it.
    EXPECT_EQ(error.find_first_of("\r\n"), std::string::npos) << error;
    // Requires at least two characters of system text before the suffix: with the 13-character
    // suffix above, the error must be at least 15 characters long.
    EXPECT_GT(error.size(), suffix.size() + 1);
  }
  CloseHandle(locked);

  // A code the system has no message for still yields a line in the same format, built from a
  // generic text and the number.
  EXPECT_EQ(error_text(987654), "Unknown error (os error 987654)");
  // The code is set just before the call, because any API call in between could overwrite the
  // thread's last error.
  SetLastError(ERROR_ACCESS_DENIED);
  EXPECT_EQ(last_error_text(), error_text(ERROR_ACCESS_DENIED));
}

// Each case is checked in both directions, so conversion must be lossless. Percent signs stay
// literal with no variable expansion, a character outside the Basic Multilingual Plane takes a
// surrogate pair in the wide form, and an empty string maps to an empty path.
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

// Each of the two bad bytes becomes exactly one U+FFFD, and the valid letters around them come
// through unchanged.
TEST(PathText, ReadsInvalidUtf8AsReplacementCharacters) {
  EXPECT_EQ(path_from_utf8("a\xFF"
                           "b\xC3")
                .native(),
            L"a\uFFFDb\uFFFD");
}

// Covers a lone high surrogate at the end, a lone low surrogate in the middle, and two high
// surrogates in a row. Each must give an error rather than a lossy string.
TEST(PathText, RefusesAPathWithAnUnpairedSurrogate) {
  for (std::wstring bad : {std::wstring(L"C:\\a\xD800"), std::wstring(L"C:\\\xDC00x"),
                           std::wstring(L"\xDBFF\xDBFF")}) {
    auto text = path_to_utf8(fs::path(bad));
    ASSERT_FALSE(text.has_value());
    EXPECT_TRUE(text.error().starts_with("path is not valid Unicode: ")) << text.error();
    EXPECT_NE(text.error().find("\xEF\xBF\xBD"), std::string::npos) << "U+FFFD stands in";
  }
}

// A scheme that no program is registered for must fail, with a message naming the target and
// ending in the OS code.
TEST(OpenWithDefaultProgram, ReportsAUrlThatNoProgramTakes) {
  auto opened = open_with_default_program("ambrook-no-such-scheme:x");
  ASSERT_FALSE(opened.has_value());
  EXPECT_THAT(opened.error(), MatchesRegex("failed to open ambrook-no-such-scheme:x: .+ "
                                           "\\(os error \\d+\\)"));
}

TEST(PlatformValues, AreTheWindowsOnes) {
  EXPECT_EQ(path_separator(), '\\');
  // Appending a bundle name to OFX_PLUGIN_FOLDER must add exactly one backslash.
  EXPECT_EQ(path_to_utf8(OFX_PLUGIN_FOLDER), "C:\\Program Files\\Common Files\\OFX\\Plugins");
  EXPECT_EQ(path_to_utf8(OFX_PLUGIN_FOLDER / L"Vornix.ofx.bundle"),
            "C:\\Program Files\\Common Files\\OFX\\Plugins\\Vornix.ofx.bundle");
}

// TMP is set both with and without a trailing backslash, and both must give the same path without
// it. The folder name has an accented letter, a space and a percent sign, so any mangling would
// show.
TEST(UserTempFolder, IsTheSystemsTemporaryFolderWithoutFinalSeparator) {
  TestFolder base(L"Jos\u00E9 50%");
  fs::path expected = base.path();
  for (const std::wstring& tmp : {expected.native(), expected.native() + L"\\"}) {
    SCOPED_TRACE(path_to_utf8(fs::path(tmp)).value_or("?"));
    // Restored at the end of each iteration, so the second value is set from the original TMP.
    TemporaryTmp scope(tmp);
    EXPECT_EQ(user_temp_folder(), expected);
  }
}

// user_temp_folder returns the wide path exactly as the system holds it, even when it cannot
// become UTF-8. The error only appears later, when a path built on it goes through path_to_utf8.
TEST(UserTempFolder, CanHoldAnUnpairedSurrogateThatPathTextRefuses) {
  TemporaryTmp scope(L"C:\\temp\\bad\xD800name");
  auto folder = user_temp_folder();
  ASSERT_TRUE(folder.has_value()) << folder.error();
  EXPECT_EQ(folder->native(), L"C:\\temp\\bad\xD800name");
  EXPECT_FALSE(path_to_utf8(*folder / L"ambrook-ofx-install").has_value());
}

// A junction to an existing folder counts as present, while one whose target was removed does not,
// so path_exists resolves links instead of testing the link entry itself.
TEST(PathExists, FollowsLinks) {
  TestFolder folder;
  write_file(folder / L"file", "x");
  test::make_folder(folder / L"gone");
  test::make_junction(folder / L"to-folder", folder.path());
  test::make_junction(folder / L"to-nothing", folder / L"gone");
  // The target is removed only after the junction points at it, which leaves the junction
  // dangling.
  ASSERT_TRUE(RemoveDirectoryW((folder / L"gone").c_str()));

  EXPECT_TRUE(path_exists(folder.path()));
  EXPECT_TRUE(path_exists(folder / L"file"));
  EXPECT_TRUE(path_exists(folder / L"to-folder"));
  EXPECT_FALSE(path_exists(folder / L"to-nothing"));
  EXPECT_FALSE(path_exists(folder / L"missing"));
  EXPECT_FALSE(path_exists(folder / L"missing" / L"deeper"));
}

// The second path repeats the first, so an existing folder must be accepted. The third ends in a
// backslash, and the fourth has an accented letter and percent signs.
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

// A file as the final component and a file as a parent both make creation fail with an OS-coded
// message.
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

// The junction points at a folder yet must be listed with is_folder false. The entries are sorted
// because the test does not depend on listing order, and upper-case 'J' sorts before lower-case
// 'f'.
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

  // An empty folder gives an empty list, not an error.
  auto empty = list_folder(folder / L"sub");
  ASSERT_TRUE(empty.has_value()) << empty.error();
  EXPECT_TRUE(empty->empty());

  auto missing = list_folder(folder / L"missing");
  ASSERT_FALSE(missing.has_value());
  // A missing folder reports ERROR_PATH_NOT_FOUND, not ERROR_FILE_NOT_FOUND.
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
  ASSERT_TRUE(removed.has_value()) << removed.error().text;
  EXPECT_EQ(GetFileAttributesW(tree.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(RemoveTree, TakesFilesLinksTrailingSeparatorsAndMissingPaths) {
  TestFolder folder;
  TestFolder outside;
  write_file(outside / L"keep.txt", "kept");
  write_file(folder / L"file", "x");
  test::make_folder(folder / L"with-separator");
  test::make_junction(folder / L"junction", outside.path());

  // The cases are a plain file, a folder named with a trailing separator, a lone junction, and
  // missing paths with and without a missing parent. Every one, the missing ones included, must
  // report success and leave nothing behind.
  for (const fs::path& path : {folder / L"file", folder / L"with-separator\\", folder / L"junction",
                               folder / L"missing", folder / L"missing" / L"deeper"}) {
    SCOPED_TRACE(path.string());
    auto removed = remove_tree(path);
    EXPECT_EQ(read_file(outside / L"keep.txt"), "kept");
    if (test::running_under_wine() && path.filename() == L"junction") continue;  // as above
    ASSERT_TRUE(removed.has_value()) << removed.error().text;
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  }
}

TEST(RemoveTree, ReportsAFileItCannotRemove) {
  TestFolder folder;
  test::make_folder(folder / L"tree");
  write_file(folder / L"tree" / L"open.txt", "x");
  // Opened without sharing, so deleting it fails with a sharing violation.
  HANDLE open = CreateFileW((folder / L"tree" / L"open.txt").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  auto removed = remove_tree(folder / L"tree");
  // The handle is closed before the assertions, so it is released even when one of them ends the
  // test early.
  CloseHandle(open);
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error().text, error_text(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(removed.error().cause, FileError::Cause::kInUse);
}

TEST(CopyFileReplacing, ReplacesTheTargetAndReportsAMissingSource) {
  TestFolder folder;
  // The length constructor keeps the embedded NUL in all 9 bytes. The longer target must shrink to
  // exactly those 9 bytes.
  write_file(folder / L"from", std::string("new\0bytes", 9));
  write_file(folder / L"to", "old and longer content");
  auto copied = copy_file_replacing(folder / L"from", folder / L"to");
  ASSERT_TRUE(copied.has_value()) << copied.error().text;
  EXPECT_EQ(read_file(folder / L"to"), std::string("new\0bytes", 9));

  auto missing = copy_file_replacing(folder / L"missing", folder / L"to");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text, error_text(ERROR_FILE_NOT_FOUND));
  // A missing source is not a refusal or a file in use, so its cause is kOther.
  EXPECT_EQ(missing.error().cause, FileError::Cause::kOther);
}

// The install tells a refusal, which administrator rights may overcome, from a file in use and
// from other failures.
TEST(FileErrors, TellTheirCause) {
  TestFolder folder;
  write_file(folder / L"read-only", "x");
  // The read-only attribute makes removal fail with access denied, which must count as kRefused.
  ASSERT_TRUE(SetFileAttributesW((folder / L"read-only").c_str(), FILE_ATTRIBUTE_READONLY));
  write_file(folder / L"held", "x");
  write_file(folder / L"a", "a");
  write_file(folder / L"b", "b");
  HANDLE held = CreateFileW((folder / L"held").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  struct Case {
    const char* what;
    std::function<std::expected<void, FileError>()> fail;
    DWORD code;
    FileError::Cause cause;
  } cases[] = {
      {"a read-only file removed", [&] { return remove_tree(folder / L"read-only"); },
       ERROR_ACCESS_DENIED, FileError::Cause::kRefused},
      {"a held file removed", [&] { return remove_tree(folder / L"held"); },
       ERROR_SHARING_VIOLATION, FileError::Cause::kInUse},
      {"a folder made twice", [&] { return create_folder(folder.path()); }, ERROR_ALREADY_EXISTS,
       FileError::Cause::kOther},
      {"a folder made in a missing one", [&] { return create_folder(folder / L"missing" / L"x"); },
       ERROR_PATH_NOT_FOUND, FileError::Cause::kOther},
      {"a move onto something there", [&] { return move_path(folder / L"a", folder / L"b"); },
       ERROR_ALREADY_EXISTS, FileError::Cause::kOther},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto failed = c.fail();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().text, error_text(static_cast<int>(c.code)));
    EXPECT_EQ(failed.error().cause, c.cause);
  }
  CloseHandle(held);
  // The read-only attribute is cleared so the file can be deleted afterwards.
  SetFileAttributesW((folder / L"read-only").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// In make_tree and tree_of, a name ending in a backslash is a folder. The result must show the
// whole subtree under the new name and nothing left under the old one.
TEST(MovePath, RenamesAFolderWithWhatItHolds) {
  TestFolder folder;
  test::make_tree(folder / L"from", {{L"sub\\", ""}, {L"sub\\a.txt", "a"}});
  ASSERT_TRUE(move_path(folder / L"from", folder / L"to").has_value());
  EXPECT_EQ(test::tree_of(folder.path()),
            (std::map<std::wstring, std::string>{
                {L"to\\", ""}, {L"to\\sub\\", ""}, {L"to\\sub\\a.txt", "a"}}));
}

// find_file_in_use must ignore a handle that allows deletion and report one that does not,
// returning the full path of the held file, or nullopt when no file is held.
TEST(FindFileInUse, FindsAFileHeldWithoutSharingItsRemoval) {
  TestFolder folder;
  test::make_tree(folder / L"bundle", {{L"Contents\\", ""},
                                       {L"Contents\\Info.plist", "p"},
                                       {L"Contents\\Win64\\", ""},
                                       {L"Contents\\Win64\\Vornix.ofx", "b"}});
  const fs::path binary = folder / L"bundle" / L"Contents" / L"Win64" / L"Vornix.ofx";
  EXPECT_EQ(find_file_in_use(folder / L"bundle"), std::nullopt);

  // Shared for reading, writing and removal: it does not stop a move.
  HANDLE shared = CreateFileW(binary.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  EXPECT_EQ(find_file_in_use(folder / L"bundle"), std::nullopt);
  CloseHandle(shared);

  HANDLE held = CreateFileW(binary.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(find_file_in_use(folder / L"bundle"), binary);
  CloseHandle(held);
}

// try_lock separates an OS failure, in the outer error, from a lock already taken, which gives an
// empty optional. A second try from the same process is refused, so ownership belongs to the held
// lock, not to the process.
TEST(FileLock, LetsOneOwnerHoldIt) {
  TestFolder folder;
  const fs::path path = folder / L"ambrook-ofx-install.lock";
  {
    auto first = FileLock::try_lock(path);
    ASSERT_TRUE(first.has_value()) << first.error();
    ASSERT_TRUE(first->has_value());
    auto second = FileLock::try_lock(path);
    ASSERT_TRUE(second.has_value()) << second.error();
    EXPECT_FALSE(second->has_value());
  }
  // first and second have been destroyed by now, and that must release the lock.
  auto again = FileLock::try_lock(path);
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_TRUE(again->has_value()) << "the lock is free once its owner is gone";

  // A path below a regular file cannot be opened, which is an OS error and not a lock held by
  // someone else.
  auto below_file = FileLock::try_lock(folder / L"ambrook-ofx-install.lock" / L"x");
  ASSERT_FALSE(below_file.has_value());
  EXPECT_THAT(below_file.error(), MatchesRegex(".+ \\(os error \\d+\\)"));
}

// The user's temporary folder is the user's own already.
TEST(PrivateFolder, IsAFolderOfTheUsersTemporaryFolder) {
  TestFolder folder;
  EXPECT_TRUE(check_private_folder(folder.path()).has_value());
  // create_private_folder does not reuse an existing folder: the second call fails with
  // ERROR_ALREADY_EXISTS.
  ASSERT_TRUE(create_private_folder(folder / L"ambrook-ofx-install").has_value());
  EXPECT_NE(
      GetFileAttributesW((folder / L"ambrook-ofx-install").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  auto again = create_private_folder(folder / L"ambrook-ofx-install");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), error_text(ERROR_ALREADY_EXISTS));
}

TEST(WholeFiles, KeepEveryByteAndTruncate) {
  TestFolder folder;
  // 200000 bytes whose values cycle as i * 7 wraps through char, so a dropped or repeated chunk
  // breaks the comparison.
  std::string big(200000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  // The big content is written first, so the shorter contents that follow test truncation. CR LF,
  // 0x1A and NUL would be altered by text-mode input or output, and the empty string must leave a
  // zero-length file.
  for (const std::string& bytes : {big, std::string("\r\n\x1a\0", 4), std::string()}) {
    SCOPED_TRACE(bytes.size());
    ASSERT_TRUE(write_whole_file(folder / L"f.bin", bytes).has_value());
    EXPECT_EQ(read_file(folder / L"f.bin"), bytes);
    EXPECT_EQ(read_whole_file(folder / L"f.bin"), bytes);
  }
}

TEST(ReadRegularFile, ReadsOnlyARegularFileUpToTheLimit) {
  TestFolder folder;
  write_file(folder / L"ten", "0123456789");
  test::make_folder(folder / L"sub");
  test::make_junction(folder / L"to-sub", folder / L"sub");
  // A limit equal to the file size is accepted: 10 bytes with a limit of 10 pass, while a limit of
  // 9 below gives ERROR_FILE_TOO_LARGE.
  EXPECT_EQ(read_regular_file(folder / L"ten", 10), "0123456789");
  EXPECT_EQ(read_regular_file(folder / L"ten", 1000), "0123456789");

  struct Case {
    const char* what;
    fs::path path;
    std::size_t limit;
    int code;
  } cases[] = {
      {"longer than the limit", folder / L"ten", 9, ERROR_FILE_TOO_LARGE},
      {"missing", folder / L"missing", 10, ERROR_FILE_NOT_FOUND},
      {"a folder", folder / L"sub", 10, ERROR_ACCESS_DENIED},
      {"a link to a folder", folder / L"to-sub", 10, ERROR_ACCESS_DENIED},
      {"a character device", L"\\\\.\\NUL", 10, ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_of(read_regular_file(c.path, c.limit)), error_text(c.code));
  }
}

TEST(OutputFile, WritesPiecesInOrderAndClosesWhenDestroyed) {
  TestFolder folder;
  write_file(folder / L"out", "previous content");
  {
    // create truncates the existing file, so none of "previous content" may remain.
    auto file = OutputFile::create(folder / L"out");
    ASSERT_TRUE(file.has_value()) << file.error();
    // The writes go through the moved-to object. When the scope ends, both objects are destroyed,
    // and the file must then hold the pieces in order.
    OutputFile moved = std::move(*file);
    for (std::string_view piece : {"one ", "two"}) {
      ASSERT_TRUE(moved.write(std::as_bytes(std::span(piece.data(), piece.size()))).has_value());
    }
  }
  EXPECT_EQ(read_file(folder / L"out"), "one two");
  // DeleteFileW succeeding shows that no handle is still open on the file.
  EXPECT_TRUE(DeleteFileW((folder / L"out").c_str())) << "the handle was closed";

  // Creating an output file where a folder stands fails with access denied.
  auto refused = OutputFile::create(folder.path());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), error_text(ERROR_ACCESS_DENIED));
}

}  // namespace
}  // namespace ambrook::sys
