#pragma once

// Helpers of the Windows tests: file and link set-up that goes straight to the system rather
// than through the code under test.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace ambrook::test {

namespace fs = std::filesystem;

// Writes the bytes to a new or truncated file; fails the test on an error.
void write_file(const fs::path& path, std::string_view bytes);
// The whole file, or "<missing>" when it cannot be read.
std::string read_file(const fs::path& path);
// Creates a folder; fails the test on an error.
void make_folder(const fs::path& path);
// Makes `link` stand for the folder `target`: a junction (a mount-point reparse point) on
// Windows; under Wine, which cannot make reparse points, a Unix symbolic link, which Wine shows
// as a folder reparse point.
void make_junction(const fs::path& link, const fs::path& target);
// Makes the folders and files of a tree as tree_of gives it (links aside) below `root`.
void make_tree(const fs::path& root, const std::map<std::wstring, std::string>& tree);
// The tree below `root` as relative path ("\\"-separated) -> content; folders as "name\\" -> "",
// links as "name@" -> "". Links are not followed.
std::map<std::wstring, std::string> tree_of(const fs::path& root);
// Whether the test runs under Wine rather than on Windows.
bool running_under_wine();
// Runs the batch file as the program's elevated run does, cmd.exe /s /c ""file"", but without
// elevation and without a window; waits for it and gives its exit code, -1 when it could not
// be started.
long run_batch_file(const fs::path& batch);

}  // namespace ambrook::test
