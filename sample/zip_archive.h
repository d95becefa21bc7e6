#pragma once

// Zip archives made in memory with libarchive's writer.

#include <expected>
#include <string>
#include <vector>

namespace ambrook::sample {

struct ZipItem {
  std::string name;  // a name that ends in "/" is a folder
  std::string data;  // the file's bytes; empty for a folder
};

// The archive's bytes: every item in order, files compressed with deflate.
// Fails with libarchive's error text.
std::expected<std::string, std::string> write_zip(const std::vector<ZipItem>& items);

}  // namespace ambrook::sample
