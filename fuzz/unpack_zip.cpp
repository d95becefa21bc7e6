// Unpacking the input as a zip archive into a fresh scratch folder, which is removed afterwards.
// Beyond what the sanitizers find, it aborts when anything was made outside the scratch folder.
//
// The scratch folder sits at the bottom of a chain of kDepth folders made once per process, so an
// entry that climbs out of it by up to kDepth levels lands inside the chain, where the check sees
// it. Each file is limited to kFileLimit bytes, so a ratio bomb fails its write instead of filling
// the disk.

#include "install/unpack_zip.h"

#include <sys/resource.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kDepth = 32;
constexpr rlim_t kFileLimit = 16 << 20;

// The chain: chain.front() is the top folder, chain.back() the one that holds the scratch folder.
std::vector<fs::path> chain;

void remove_chain() {
  if (chain.empty()) return;
  std::error_code ignored;
  fs::remove_all(chain.front(), ignored);
}

// Ends the process as a finding, which libFuzzer then writes out.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_unpack_zip: %s\n", what.c_str());
  remove_chain();
  std::abort();
}

void make_chain() {
  std::string top = (fs::temp_directory_path() / "ambrook-fuzz-unpack-XXXXXX").string();
  if (::mkdtemp(top.data()) == nullptr) fail("cannot make the folder " + top);
  chain.push_back(top);
  for (int level = 1; level < kDepth; ++level) {
    chain.push_back(chain.back() / "c");
    fs::create_directory(chain.back());
  }
  std::atexit(remove_chain);
}

// Every folder of the chain holds exactly its next one; the last one holds only `scratch`.
void check_nothing_outside(const fs::path& scratch) {
  for (std::size_t level = 0; level < chain.size(); ++level) {
    const fs::path& inside = level + 1 < chain.size() ? chain[level + 1] : scratch;
    for (const fs::directory_entry& entry : fs::directory_iterator(chain[level])) {
      if (entry.path() != inside)
        fail("unpacked outside the scratch folder: " + entry.path().string());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A write past the limit then fails with EFBIG instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{kFileLimit, kFileLimit};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) fail("cannot limit the file size");
  make_chain();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path scratch = chain.back() / "scratch";
  fs::create_directory(scratch);
  (void)ambrook::unpack_zip(std::span(data, size), scratch);
  check_nothing_outside(scratch);
  fs::remove_all(scratch);
  return 0;
}
