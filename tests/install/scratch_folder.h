#pragma once

// A fresh folder for one test, removed with everything in it afterwards, and
// small helpers to make and read trees in it. Portable: the Windows tests use
// it too.

#include <filesystem>
#include <map>
#include <string>

namespace ambrook::testing {

namespace fs = std::filesystem;

// A new folder, the user's alone, below the temporary folder; its name ends
// with `name`. Removed with the platform layer's remove_tree, which leaves
// the targets of links alone.
class ScratchFolder {
 public:
  explicit ScratchFolder(const fs::path& name = "test");
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();

  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& relative) const { return path_ / relative; }

 private:
  fs::path path_;
};

// Writes a file, creating its parent folders.
void put_file(const fs::path& path, const std::string& content);
std::string file_content(const fs::path& path);

// The tree below `root`: relative path -> content, folders as "name/" -> "".
std::map<std::string, std::string> tree_of(const fs::path& root);

}  // namespace ambrook::testing
