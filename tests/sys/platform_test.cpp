// What the platform layer does alike on both platforms.
#include "sys/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "scratch_folder.h"

namespace ambrook {
namespace {

using testing::ScratchFolder;

TEST(PlatformFiles, WriteReadListAndRemoveATree) {
  ScratchFolder folder;
  // The tree is two levels deep, so create_folders must make the missing parent "a" as well as
  // "b".
  const sys::fs::path tree = folder / "a" / "b";
  ASSERT_TRUE(sys::create_folders(tree).has_value());
  EXPECT_TRUE(sys::create_folders(tree).has_value()) << "a folder that is there is success";
  ASSERT_TRUE(sys::write_whole_file(tree / "f.txt", "first text").has_value());
  ASSERT_TRUE(sys::write_whole_file(tree / "f.txt", "second").has_value());
  EXPECT_EQ(sys::read_whole_file(tree / "f.txt"), "second") << "writing truncates";

  // Listing gives only direct entries: "a" holds just "b", not the file further down.
  auto entries = sys::list_folder(folder / "a");
  ASSERT_TRUE(entries.has_value()) << entries.error();
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->front().name, "b");
  EXPECT_TRUE(entries->front().is_folder);
  auto files = sys::list_folder(tree);
  ASSERT_TRUE(files.has_value()) << files.error();
  ASSERT_EQ(files->size(), 1u);
  EXPECT_FALSE(files->front().is_folder);

  // create_folders fails when a file already stands at the path.
  EXPECT_FALSE(sys::create_folders(tree / "f.txt").has_value()) << "a file is in the way";
  ASSERT_TRUE(sys::remove_tree(folder / "a").has_value());
  EXPECT_FALSE(sys::path_exists(folder / "a"));
  EXPECT_TRUE(sys::remove_tree(folder / "a").has_value()) << "nothing to remove is success";
  // Reading a path that no longer exists gives an error, not an empty text.
  EXPECT_FALSE(sys::read_whole_file(folder / "a").has_value());
}

TEST(PlatformFiles, PathsKeepTheirUtf8Names) {
  // The names hold multi-byte UTF-8 sequences of two, three and four bytes, and a "%". The round
  // trip through a platform path must give back the same bytes.
  for (const char* name : {"plain", "Jos\xC3\xA9 50%", "\xE2\x82\xAC \xF0\x9F\x98\x80"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(sys::path_to_utf8(sys::path_from_utf8(name)), name);
  }
}

TEST(SystemThread, RunsTheBodyAndJoinWaitsForIt) {
  std::atomic<int> runs = 0;
  auto thread = sys::start_system_thread("worker", 1 << 20, [&runs] {
    // The sleep makes join really wait: without it the count could already be 1 before join is
    // reached.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ++runs;
  });
  ASSERT_TRUE(thread.has_value()) << thread.error();
  thread->join();
  EXPECT_EQ(runs, 1);
  // A second join on a thread that has already been joined returns at once.
  thread->join();  // once joined, nothing more to wait for
}

TEST(SystemThread, ADroppedThreadRunsToItsEnd) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  {
    // The thread object is dropped at the end of this scope while its body may still be running.
    // The lambda holds its own copy of the shared_ptr, so the flag outlives the scope.
    auto thread = sys::start_system_thread("dropped", 1 << 20, [done] { *done = true; });
    ASSERT_TRUE(thread.has_value()) << thread.error();
  }
  // The loop polls for at most 1000 × 5 ms = 5 s before the check fails.
  for (int i = 0; i < 1000 && !*done; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(*done);
}

}  // namespace
}  // namespace ambrook
