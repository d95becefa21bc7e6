// Unpacking the input as a zip archive into fresh scratch folders, which are removed afterwards:
// on one thread, the reference order, and on four. Beyond what the sanitizers find, it aborts when
// anything was made outside the scratch folders, or when the two unpackings differ in their result
// or, where they succeed, in their tree.
//
// The scratch folders sit at the bottom of a chain of kDepth folders made once per process, so an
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
#include <fstream>
#include <iterator>
#include <map>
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

// Every folder of the chain holds exactly its next one; the last one holds only the scratch
// folders.
void check_nothing_outside(const fs::path& one, const fs::path& many) {
  for (std::size_t level = 0; level < chain.size(); ++level) {
    const bool last = level + 1 == chain.size();
    for (const fs::directory_entry& entry : fs::directory_iterator(chain[level])) {
      const fs::path& path = entry.path();
      if (last ? path != one && path != many : path != chain[level + 1])
        fail("unpacked outside the scratch folders: " + path.string());
    }
  }
}

// The tree below `root`: relative path and content, folders marked by a final "/".
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    if (entry.is_directory()) {
      tree[name + "/"];
    } else {
      std::ifstream file(entry.path(), std::ios::binary);
      tree[name].assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
  }
  return tree;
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
  const fs::path one = chain.back() / "one";
  const fs::path many = chain.back() / "many";
  fs::create_directory(one);
  fs::create_directory(many);
  const auto reference = ambrook::unpack_zip(std::span(data, size), one, 1);
  const auto parallel = ambrook::unpack_zip(std::span(data, size), many, 4);
  check_nothing_outside(one, many);
  // The error texts name the scratch folder: the parallel one's is read as the reference's.
  auto as_reference = [&](std::string text) {
    for (std::size_t at; (at = text.find(many.string())) != std::string::npos;) {
      text.replace(at, many.string().size(), one.string());
    }
    return text;
  };
  if (parallel.has_value() != reference.has_value() ||
      (!parallel && as_reference(parallel.error()) != reference.error())) {
    fail("four threads gave \"" + (parallel ? "success" : parallel.error()) + "\", one thread \"" +
         (reference ? "success" : reference.error()) + "\"");
  }
  if (reference && tree_of(one) != tree_of(many)) fail("four threads gave another tree");
  fs::remove_all(one);
  fs::remove_all(many);
  return 0;
}
