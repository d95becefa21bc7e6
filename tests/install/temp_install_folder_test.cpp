/*
 * Tests prepare_temp_install_folder and lock_install on a path below a per-test scratch folder.
 * Preparing must leave an empty folder whatever was at the path before; on POSIX that folder must
 * be owned by the current user with mode 0700. On POSIX it must also refuse a link, a folder that
 * the group or others may write, and another user's folder, and it must leave all of these
 * untouched. The lock admits one holder at a time, within one process and across processes, it is
 * freed when its owner is destroyed, and it is never taken through a link.
 */
#include "install/temp_install_folder.h"

#include <gtest/gtest.h>

#include <functional>

#include "error_texts.h"
#include "scratch_folder.h"
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#endif

namespace ambrook {
namespace {

namespace fs = std::filesystem;

using testing::put_file;
using testing::ScratchFolder;
using testing::tree_of;
using Tree = std::map<std::string, std::string>;

// scratch must stay declared before folder, because members are initialised in declaration order
// and folder is built from scratch's path.
class TempInstallFolderTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
  const fs::path folder = scratch / "tmp" / "ambrook-ofx-install";
};

TEST_F(TempInstallFolderTest, IsMadeAnewForTheUserAlone) {
  struct Case {
    const char* what;
    std::function<void()> set_up;
  };
  const Case cases[] = {
      {"nothing there", [] {}},
      {"the user's own folder with an earlier unpacking",
       [&] { put_file(folder / "Vornix.ofx.bundle" / "Contents" / "old", "old"); }},
      {"the user's own file", [&] { put_file(folder, "file"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removing all of tmp before each case keeps one case's leftovers from deciding the next one.
    fs::remove_all(scratch / "tmp");
    c.set_up();
    ASSERT_TRUE(prepare_temp_install_folder(folder).has_value());
    // Whether the path held nothing, an earlier unpacking or a plain file, the result is the same
    // empty folder.
    EXPECT_EQ(tree_of(folder), Tree{});
#ifdef _WIN32
    // It takes the access rules of the user's temporary folder, which is the user's own.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
#else
    struct stat info {};
    // lstat rather than stat, so a link at the path cannot pass on the strength of its target's
    // mode or owner.
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask 07777 keeps the setuid, setgid and sticky bits as well, so the mode must be exactly
    // 0700 with none of them set.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
#endif
  }
}

#ifndef _WIN32
// POSIX only: on Windows the user's temporary folder is the user's alone, and nothing is checked.
constexpr uid_t kOtherUser = 65534;

// Another user of a shared temporary folder could have put files there that would be installed.
TEST_F(TempInstallFolderTest, RefusesWhatMayNotBeTheUsersOwn) {
  struct Case {
    const char* what;
    std::function<bool()> set_up;  // false: cannot be made here
    std::string cause;
  };
  const Case cases[] = {
      {"a link to a folder",
       [&] {
         put_file(scratch / "planted" / "Vornix.ofx.bundle" / "Contents" / "evil.so", "evil");
         fs::create_directories(folder.parent_path());
         // The link points at a folder that holds a file, so preparing through the link would
         // change "planted", and the comparison of the whole scratch tree afterwards would catch
         // that.
         fs::create_directory_symlink(scratch / "planted", folder);
         return true;
       },
       folder.string() + " is a symbolic link"},
      {"a folder that others may write to",
       [&] {
         put_file(folder / "Vornix.ofx.bundle" / "Contents" / "evil.so", "evil");
         // perms::all gives mode 0777.
         fs::permissions(folder, fs::perms::all);
         return true;
       },
       folder.string() + " can be written by other users"},
      {"a folder that the group may write to",
       [&] {
         fs::create_directories(folder);
         // Only the group gets write here; it must be refused with the same text as a folder that
         // anyone may write.
         fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all);
         return true;
       },
       folder.string() + " can be written by other users"},
      {"another user's folder",
       [&] {
         put_file(folder / "Vornix.ofx.bundle" / "Contents" / "evil.so", "evil");
         fs::permissions(folder, fs::perms::owner_all);
         // chown to another uid needs privilege, so without it the case returns false and is
         // skipped.
         return ::chown(folder.c_str(), kOtherUser, kOtherUser) == 0;
       },
       folder.string() + " belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The whole scratch root is remade, not just tmp, because the link case puts "planted" beside
    // tmp.
    fs::remove_all(scratch.path());
    fs::create_directories(scratch.path());
    if (!c.set_up()) {
      std::cout << "not run here (cannot give a folder to another user): " << c.what << "\n";
      continue;
    }
    // The snapshot covers all of scratch, so a change made through the link, outside folder, still
    // shows.
    const Tree before = tree_of(scratch.path());
    auto prepared = prepare_temp_install_folder(folder);
    ASSERT_FALSE(prepared.has_value());
    EXPECT_EQ(prepared.error(), "Failed to create temp directory: " + c.cause);
    EXPECT_EQ(tree_of(scratch.path()), before) << "what was there is left alone";
  }
}

#endif

TEST_F(TempInstallFolderTest, FailsWhenItCannotBeCreated) {
  put_file(scratch / "file", "");
  // The parent of the path is a regular file, so no folder can be created there; the text of that
  // system failure differs by platform and comes from error_texts.
  auto prepared = prepare_temp_install_folder(scratch / "file" / "ambrook-ofx-install");
  ASSERT_FALSE(prepared.has_value());
  EXPECT_EQ(prepared.error(),
            "Failed to create temp directory: " + testing::error_texts().folders_below_a_file);
}

#ifndef _WIN32
// flock(1) takes the same kind of lock as another instance of the program would. On Windows the
// lock is a byte-range lock of a handle, which the second owner below stands for.
bool another_process_can_lock(const fs::path& lock_file) {
  // -n makes flock fail at once instead of waiting, so the exit status tells whether the lock was
  // free; the command itself is just true.
  return std::system(("flock -n '" + lock_file.string() + "' true").c_str()) == 0;
}
#endif

TEST_F(TempInstallFolderTest, LetsOneInstallRunAtATime) {
  // The lock file lies beside the install folder, not inside it, so preparing the folder does not
  // remove the lock file.
  const fs::path lock_file = folder.parent_path() / "ambrook-ofx-install.lock";
  fs::create_directories(folder.parent_path());
  {
    auto first = lock_install(folder);
    ASSERT_TRUE(first.has_value()) << first.error();
    auto second = lock_install(folder);
    // A second lock from the same process is refused too, so the lock cannot be taken twice
    // through one program.
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), "Failed to install: another install is running");
#ifndef _WIN32
    EXPECT_FALSE(another_process_can_lock(lock_file));
#endif
  }
#ifndef _WIN32
  // first and second have gone out of scope at the closing brace, which releases the lock for
  // other processes.
  EXPECT_TRUE(another_process_can_lock(lock_file));
#endif
  EXPECT_TRUE(lock_install(folder).has_value()) << "the lock is free once its owner is gone";
}

#ifndef _WIN32
// A POSIX link; on Windows the lock file is opened as a reparse point itself.
TEST_F(TempInstallFolderTest, NeverTakesTheLockThroughALink) {
  const fs::path lock_file = folder.parent_path() / "ambrook-ofx-install.lock";
  fs::create_directories(folder.parent_path());
  // The link dangles: scratch/elsewhere does not exist.
  fs::create_symlink(scratch / "elsewhere", lock_file);
  auto lock = lock_install(folder);
  ASSERT_FALSE(lock.has_value());
  EXPECT_EQ(lock.error(), "Failed to install: cannot take the install lock " + lock_file.string() +
                              ": Too many levels of symbolic links (os error 40)");
  // The link's target must not be created, as it would be if the lock file were opened by
  // following the link.
  EXPECT_FALSE(fs::exists(scratch / "elsewhere"));
}
#endif

}  // namespace
}  // namespace ambrook
