#pragma once

// A fresh folder for one test, removed with everything in it afterwards, and
// small helpers to make and read trees in it.

#include <filesystem>
#include <map>
#include <string>

namespace ambrook::testing {

namespace fs = std::filesystem;

class ScratchFolder {
 public:
  ScratchFolder();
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
