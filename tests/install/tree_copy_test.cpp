// The copy of a tree on several threads against copy_dir_recursive.

#include "install/tree_copy.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "install/bundle_install.h"
#include "scratch_folder.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;

using testing::put_file;
using testing::ScratchFolder;
using testing::tree_of;

// SetUp makes 120 files over the folders d0 to d6, each with sub0 to sub2 below it; file i holds
// i*131 copies of one letter, for example d3/sub2/f17 holds 2227 'r's, and f0 is empty. An empty
// top-level file and a chain of empty folders are added, so a copy must keep empty files and
// folders that hold no files.
class TreeCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 120; ++i) {
      put_file(source / ("d" + std::to_string(i % 7)) / ("sub" + std::to_string(i % 3)) /
                   ("f" + std::to_string(i)),
               std::string(static_cast<std::size_t>(i * 131), static_cast<char>('a' + i % 26)));
    }
    put_file(source / "top.txt", "");
    fs::create_directories(source / "d2" / "empty" / "deeper");
  }

  ScratchFolder scratch;
  const fs::path source = scratch / "source";
};

TEST_F(TreeCopyTest, CopiesTheTreeOnEveryThreadCount) {
  // 0 is passed as well, and it must give the same tree as the other counts.
  for (unsigned threads : {0u, 1u, 2u, 8u}) {
    SCOPED_TRACE(threads);
    // Each count gets its own target whose parents do not exist yet.
    const fs::path target = scratch / ("target" + std::to_string(threads)) / "bundle";
    auto copied = copy_tree(source, target, threads);
    ASSERT_TRUE(copied.has_value()) << copied.error().text;
    EXPECT_EQ(tree_of(target), tree_of(source));
  }
}

// Folders in the target where files go: several copies fail, and the one reported is the first
// that copy_dir_recursive meets. A missing source fails as it does there.
TEST_F(TreeCopyTest, ReportsTheFailureThatTheOneThreadCopyMeetsFirst) {
  const fs::path target = scratch / "target";
  auto copy_into_planted = [&](unsigned threads) {
    fs::remove_all(target);
    // 17, 60 and 101 give d3/sub2/f17, d4/sub0/f60 and d3/sub2/f101; each becomes a folder with a
    // child "x", so writing the file there fails and one copy holds more than one failure.
    for (int i : {17, 60, 101}) {
      fs::create_directories(target / ("d" + std::to_string(i % 7)) /
                             ("sub" + std::to_string(i % 3)) / ("f" + std::to_string(i)) / "x");
    }
    // One thread means the reference, copy_dir_recursive, and copy_tree is not called at all.
    return threads == 1 ? copy_dir_recursive(source, target) : copy_tree(source, target, threads);
  };
  const auto reference = copy_into_planted(1);
  ASSERT_FALSE(reference.has_value());
  const auto missing_reference = copy_dir_recursive(scratch / "missing", target / "from-missing");
  ASSERT_FALSE(missing_reference.has_value());
  for (unsigned threads : {2u, 8u}) {
    SCOPED_TRACE(threads);
    auto copied = copy_into_planted(threads);
    ASSERT_FALSE(copied.has_value());
    // Both the text and the cause must match, so several threads may not report whichever failure
    // happened to finish first.
    EXPECT_EQ(copied.error().text, reference.error().text);
    EXPECT_EQ(copied.error().cause, reference.error().cause);

    auto missing = copy_tree(scratch / "missing", target / "from-missing", threads);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().text, missing_reference.error().text);
  }
}

TEST(CopyThreadCount, TakesOneThreadForFewFiles) {
  // Three files take one thread; for 5000 files only the range 1 to 4 is fixed.
  EXPECT_EQ(copy_thread_count(3), 1u);
  EXPECT_GE(copy_thread_count(5000), 1u);
  EXPECT_LE(copy_thread_count(5000), 4u);
}

}  // namespace
}  // namespace ambrook
