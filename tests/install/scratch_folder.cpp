/*
 * Gives each test a new folder with a random name below the system temporary folder, open to the
 * owner alone, and deletes it with its contents when the object goes. Free helpers write a file
 * along with its parent folders, read a whole file, and flatten a tree into a sorted map from
 * relative path to content, which the tests compare with EXPECT_EQ.
 */
#include "scratch_folder.h"

#include <fmt/format.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "sys/platform.h"

namespace ambrook::testing {

ScratchFolder::ScratchFolder(const fs::path& name) {
  // One generator for the whole process, seeded once, so folders made one after another get
  // different 16-hex-digit prefixes.
  static std::mt19937_64 random{std::random_device{}()};
  const fs::path temp = fs::temp_directory_path();
  for (int tries = 0; tries < 100; ++tries) {
    fs::path candidate = temp / fmt::format("ambrook-test-{:016x}-", random());
    candidate += name;
    // create_directory returns false when the name already exists, so a clash just draws another
    // prefix; after 100 clashes the constructor throws.
    if (fs::create_directory(candidate)) {
      // replace drops every other bit, so the folder ends with mode 0700 whatever the umask
      // allowed.
      fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace);
      path_ = std::move(candidate);
      return;
    }
  }
  throw std::runtime_error("no new scratch folder below " + temp.string());
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // Owner rights are added back to the root first, in case a test took them away, so remove_tree
  // can enter it; the error_code form keeps the destructor from throwing.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  (void)sys::remove_tree(path_);
}

void put_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string file_content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> tree;
  // A missing root gives an empty map, so a tree that was never made compares equal to Tree{}.
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string relative = fs::relative(entry.path(), root).generic_string();
    // Links are checked before folders because is_directory follows a link; writing "-> target"
    // keeps a link apart from a file that holds the same text.
    if (entry.is_symlink()) {
      tree[relative] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      // The trailing slash keeps an empty folder apart from an empty file of the same name.
      tree[relative + "/"] = "";
    } else {
      tree[relative] = file_content(entry.path());
    }
  }
  return tree;
}

}  // namespace ambrook::testing
