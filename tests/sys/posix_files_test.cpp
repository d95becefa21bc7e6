// The POSIX platform layer's folder listing and one-file copy.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "scratch_folder.h"
#include "sys/platform.h"

namespace ambrook::sys {
namespace {

using testing::file_content;
using testing::put_file;
using testing::ScratchFolder;

// Uses EXPECT rather than ASSERT because the helper returns a value. On failure it returns an
// empty list, so the caller's comparison fails as well. Names are sorted because directory order
// is unspecified.
std::vector<std::pair<std::string, bool>> listed_names(const fs::path& folder) {
  auto listed = list_folder(folder);
  EXPECT_TRUE(listed.has_value()) << listed.error();
  std::vector<std::pair<std::string, bool>> names;
  if (listed) {
    for (const FolderEntry& entry : *listed) names.emplace_back(entry.name, entry.is_folder);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Only the real directory gets is_folder true. Links to a folder or a file, a dangling link and a
// FIFO are all false, so the listing does not follow links. Byte order puts 'J' before lower-case
// letters.
TEST(ListFolder, TellsFoldersFromFilesAndLinks) {
  ScratchFolder folder;
  fs::create_directory(folder / "sub");
  put_file(folder / "file.txt", "x");
  put_file(folder / "Jos\xC3\xA9.txt", "");
  fs::create_directory_symlink(folder / "sub", folder / "link-to-folder");
  fs::create_symlink(folder / "file.txt", folder / "link-to-file");
  fs::create_symlink(folder / "missing", folder / "dangling");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);

  EXPECT_EQ(listed_names(folder.path()), (std::vector<std::pair<std::string, bool>>{
                                             {"Jos\xC3\xA9.txt", false},
                                             {"dangling", false},
                                             {"fifo", false},
                                             {"file.txt", false},
                                             {"link-to-file", false},
                                             {"link-to-folder", false},
                                             {"sub", true},
                                         }));
  EXPECT_TRUE(listed_names(folder / "sub").empty());
}

TEST(ListFolder, ReportsWhatCannotBeListed) {
  ScratchFolder folder;
  put_file(folder / "file", "x");
  const struct {
    fs::path path;
    int error;
  } cases[] = {{folder / "missing", ENOENT}, {folder / "file", ENOTDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    auto listed = list_folder(c.path);
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error(), error_text(c.error));
  }
}

// Each byte comes from its index, so the content does not repeat with a short period and a
// misplaced chunk shows as a mismatch.
std::string bytes_of(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + i / 977);
  return bytes;
}

// Each case gets a fresh folder. The target may be absent, longer, or empty, and the source must
// be unchanged after the copy.
TEST(CopyFileReplacing, CopiesEveryByteOverWhateverFileIsThere) {
  const struct {
    const char* name;
    std::string content;
    std::optional<std::string> old_target;
  } cases[] = {
      {"empty", "", std::nullopt},
      {"small, no target", std::string("new\0bytes", 9), std::nullopt},
      {"over a longer file", "short", "old and longer content"},
      {"over an empty file", "content", ""},
      {"several megabytes", bytes_of(5 * 1024 * 1024 + 17), "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    put_file(folder / "from", c.content);
    if (c.old_target) put_file(folder / "to", *c.old_target);
    auto copied = copy_file_replacing(folder / "from", folder / "to");
    ASSERT_TRUE(copied.has_value()) << copied.error().text;
    EXPECT_EQ(file_content(folder / "to"), c.content);
    EXPECT_EQ(file_content(folder / "from"), c.content);
  }
}

// The target starts at 0666, and an existing target as well as a new one must end with exactly the
// source's mode.
TEST(CopyFileReplacing, GivesTheTargetTheSourcesPermissions) {
  for (fs::perms mode : {fs::perms(0755), fs::perms(0600), fs::perms(0640)}) {
    SCOPED_TRACE(static_cast<int>(mode));
    ScratchFolder folder;
    put_file(folder / "from", "#!/bin/sh\n");
    put_file(folder / "to", "old");
    fs::permissions(folder / "from", mode);
    fs::permissions(folder / "to", fs::perms(0666));
    ASSERT_TRUE(copy_file_replacing(folder / "from", folder / "to").has_value());
    EXPECT_EQ(fs::status(folder / "to").permissions(), mode);
    ASSERT_TRUE(copy_file_replacing(folder / "from", folder / "new").has_value());
    EXPECT_EQ(fs::status(folder / "new").permissions(), mode);
  }
}

// A symlink source is followed: the target is a regular file holding the linked file's bytes.
TEST(CopyFileReplacing, CopiesWhatALinkNames) {
  ScratchFolder folder;
  put_file(folder / "real", "linked content");
  fs::create_symlink(folder / "real", folder / "link");
  ASSERT_TRUE(copy_file_replacing(folder / "link", folder / "to").has_value());
  EXPECT_FALSE(fs::is_symlink(folder / "to"));
  EXPECT_EQ(file_content(folder / "to"), "linked content");
}

TEST(CopyFileReplacing, RefusesWhatItCannotCopyAndLeavesTheSource) {
  ScratchFolder folder;
  put_file(folder / "file", "keep me");
  fs::create_directory(folder / "folder");
  fs::create_symlink(folder / "file", folder / "link-to-file");
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
  const struct {
    const char* name;
    fs::path from;
    fs::path to;
  } cases[] = {
      {"missing source", folder / "missing", folder / "to"},
      {"source is a folder", folder / "folder", folder / "to"},
      {"source is a pipe", folder / "fifo", folder / "to"},
      {"onto itself", folder / "file", folder / "file"},
      {"onto a link to itself", folder / "file", folder / "link-to-file"},
      {"target is a folder", folder / "file", folder / "folder"},
      {"target's folder is missing", folder / "file", folder / "missing" / "to"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto copied = copy_file_replacing(c.from, c.to);
    ASSERT_FALSE(copied.has_value());
    EXPECT_THAT(copied.error().text, ::testing::MatchesRegex(".+ \\(os error [0-9]+\\)"));
    EXPECT_EQ(file_content(folder / "file"), "keep me");
  }
  // A missing source's text is exactly error_text of ENOENT, not just something in the OS-error
  // format.
  EXPECT_EQ(copy_file_replacing(folder / "missing", folder / "to").error().text, error_text(ENOENT));
}

}  // namespace
}  // namespace ambrook::sys
