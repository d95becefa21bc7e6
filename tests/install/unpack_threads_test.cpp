// Unpacking on several threads against the one-thread order, on archives with enough entries for
// the writers to overlap.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "install/temp_install_folder.h"
#include "install/unpack_zip.h"
#include "scratch_folder.h"
#include "zip_writer.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;

using testing::make_zip;
using testing::ScratchFolder;
using ::testing::StartsWith;
using testing::tree_of;
using testing::ZipEntry;
using testing::ZipMethod;
using Tree = std::map<std::string, std::string>;

// Entry i uses kMethods[i % 4], so every method occurs throughout the archive.
constexpr ZipMethod kMethods[] = {ZipMethod::kStored, ZipMethod::kDeflate, ZipMethod::kBzip2,
                                  ZipMethod::kZstd};

std::string content_of(int i) {
  std::string text;
  // The target size is (i*7919) % 30000 bytes, and lines are added until it is reached; for i = 5
  // that is 9595, for i = 0 it is 0, and the text can end up one line longer.
  const std::size_t size = static_cast<std::size_t>((i * 7919) % 30000);
  while (text.size() < size)
    text += "entry " + std::to_string(i) + " line " + std::to_string(text.size()) + "\n";
  return text;
}

class UnpackThreadsTest : public ::testing::Test {
 protected:
  std::expected<void, std::string> unpack(const std::vector<std::uint8_t>& bytes,
                                          unsigned threads) {
    // Preparing empties the folder, so every unpack starts clean; if preparing fails, its error is
    // returned unchanged, since both have the same type.
    if (auto prepared = prepare_temp_install_folder(folder); !prepared) return prepared;
    return unpack_zip(bytes, folder, threads);
  }

  ScratchFolder scratch;
  const fs::path folder = scratch / "tmp" / "ambrook-ofx-install";
};

TEST_F(UnpackThreadsTest, GivesTheOneThreadTreeOnEveryThreadCount) {
  std::vector<ZipEntry> entries;
  // d3/early comes before the d3/ folder entry, which is added only at i = 3.
  entries.push_back({"d3/early", "before its folder", ZipMethod::kDeflate});
  entries.push_back({"d3/replaced", content_of(29999), ZipMethod::kDeflate});
  for (int i = 0; i < 400; ++i) {
    const std::string folder_name = "d" + std::to_string(i % 17);
    // Folder entries are added for d0 to d16 only on the first pass, when i < 17.
    if (i < 17) entries.push_back({folder_name + "/", "", ZipMethod::kStored});
    entries.push_back({folder_name + "/f" + std::to_string(i), content_of(i), kMethods[i % 4]});
    // i = 7, 57, 107 and so on up to 357 give eight link entries, each with target "f1".
    if (i % 50 == 7) {
      entries.push_back(testing::link_entry(folder_name + "/link" + std::to_string(i), "f1"));
    }
  }
  // Later entries with an earlier one's target, by another spelling of it: the later content wins.
  entries.push_back({"d3\\replaced", "small", ZipMethod::kStored});
  // Rooted and with a doubled slash, this names the same file d5/f5 that i = 5 wrote.
  entries.push_back({"/d5//f5", "again", ZipMethod::kZstd});
  const std::vector<std::uint8_t> bytes = make_zip(entries);

  ASSERT_TRUE(unpack(bytes, 1).has_value());
  const Tree reference = tree_of(folder);
  EXPECT_EQ(reference.at("d3/replaced"), "small");
  EXPECT_EQ(reference.at("d5/f5"), "again");
  // The link is unpacked as a plain file that holds its target text.
  EXPECT_EQ(reference.at("d7/link7"), "f1");
  for (unsigned threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    auto unpacked = unpack(bytes, threads);
    ASSERT_TRUE(unpacked.has_value()) << unpacked.error();
    // unpack prepares the folder again, so each count is compared against an empty start and not
    // against the run before.
    EXPECT_EQ(tree_of(folder), reference);
  }
}

// Faults spread over many entries; the error is always that of the first one in the archive.
TEST_F(UnpackThreadsTest, ReportsTheFirstFailingEntry) {
  // The faults go to entries 60, 120, 200 and 250, in that archive order; entry 0 is the folder
  // "clash/". Each case drops the earliest fault still present, so the next fault must be the one
  // reported.
  enum Fault { kMethod, kChecksum, kFileOnFolder, kOutside };
  auto archive = [](std::initializer_list<Fault> faults) {
    std::vector<ZipEntry> entries = {{"clash/", "", ZipMethod::kStored}};
    for (int i = 0; i < 300; ++i) {
      entries.push_back({"f/" + std::to_string(i), content_of(i + 1000), ZipMethod::kDeflate});
    }
    for (Fault fault : faults) {
      switch (fault) {
        case kMethod:
          // A method number outside the reader's support, which gives the "not supported" text
          // below.
          entries[60].raw_method = 97;
          break;
        case kChecksum:
          entries[120].crc = 0x12345678;
          break;
        case kFileOnFolder:
          // A file with the name of the folder entry made first, entry 0.
          entries[200].name = "clash";
          break;
        case kOutside:
          entries[250].name = "../outside";
          break;
      }
    }
    return make_zip(entries);
  };
  const std::string clash = (folder / "clash").string();
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string error;
  };
  const Case cases[] = {
      {archive({kMethod, kChecksum, kFileOnFolder, kOutside}),
       "Failed to read zip entry: unsupported Zip archive: Compression method not supported"},
      {archive({kChecksum, kFileOnFolder, kOutside}), "Failed to write file: Invalid checksum"},
      {archive({kFileOnFolder, kOutside}), "Failed to create file " + clash + ": "},
      {archive({kOutside}), "Failed to read zip entry: ../outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    auto reference = unpack(c.bytes, 1);
    ASSERT_FALSE(reference.has_value());
    EXPECT_THAT(reference.error(), StartsWith(c.error));
    for (unsigned threads : {2u, 4u, 8u}) {
      SCOPED_TRACE(threads);
      // The full result must equal the one-thread result, error text included.
      EXPECT_EQ(unpack(c.bytes, threads), reference);
    }
  }
}

TEST(UnpackThreadCount, GrowsWithTheEntriesSizeUpToTheCores) {
  // The expected counts assume a cap of four threads and at least one.
  const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  const struct {
    std::size_t bytes;
    std::uint64_t entries;
    unsigned threads;
  } cases[] = {
      {100 << 10, 5000, 1},                    // a small archive
      {200 << 20, 3, 1},                       // few entries
      {200 << 20, 20000, 1},                   // 10 KiB an entry: reading the headers is the work
      {200 << 20, 6400, std::min(cores, 2u)},  // 32 KiB an entry
      {200 << 20, 2000, cores},                // 100 KiB an entry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, " + std::to_string(c.entries) + " entries");
    // The choice follows the bytes per entry: at 10 KiB it stays at one thread, at 32 KiB at most
    // two, at 100 KiB all the counted cores.
    EXPECT_EQ(unpack_thread_count(c.bytes, c.entries), c.threads);
  }
}

}  // namespace
}  // namespace ambrook
