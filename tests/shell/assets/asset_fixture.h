#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/assets/asset_table.h"

namespace ambrook::testing {

// A small AssetTable made in the test: each file is brotli-encoded (or stored as given, to make
// broken entries) and indexed by the same perfect hash as the generated table.
class AssetFixture {
 public:
  struct File {
    std::string key;
    std::string content;
    bool store_raw = false;  // keep `content` as the stored bytes instead of encoding it
  };

  explicit AssetFixture(std::vector<File> files, std::vector<PolicyHash> global_hashes = {},
                        std::vector<PolicyHash> index_hashes = {});

  const AssetTable& table() const { return *table_; }

 private:
  std::vector<std::string> keys_;
  std::vector<std::vector<std::uint8_t>> stored_;
  std::vector<EmbeddedAsset> entries_;
  std::vector<std::uint16_t> slots_;
  std::vector<PolicyHash> global_hashes_;
  std::vector<PolicyHash> index_hashes_;
  std::vector<HtmlPolicyHashes> html_hashes_;
  std::unique_ptr<AssetTable> table_;
};

std::vector<std::uint8_t> brotli_encode(const std::string& content);
std::string text_of(const std::vector<std::uint8_t>& bytes);

// The policy source of the SHA-256 digest of `bytes`: "'sha256-" + base64 + "'".
std::string sha256_source(const std::vector<std::uint8_t>& bytes);

}  // namespace ambrook::testing
