#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ambrook {

// One page file: its key ("/" + path inside the page folder, "/" between folders, compared
// exactly) and its bytes as one brotli stream.
struct EmbeddedAsset {
  std::string_view key;
  std::span<const std::uint8_t> stored;
};

enum class PolicyHashKind { script, style };

// A digest source for the content security policy: "'sha256-" + base64 + "'".
struct PolicyHash {
  PolicyHashKind kind;
  std::string_view source;

  friend bool operator==(const PolicyHash&, const PolicyHash&) = default;
};

// The digests that apply to one HTML file beside the global ones.
struct HtmlPolicyHashes {
  std::string_view key;
  std::span<const PolicyHash> hashes;
};

// The perfect-hash index: the entry of a key is slots[asset_slot(seed, key, slots.size())],
// or kNoEntry.
struct AssetIndex {
  static constexpr std::uint16_t kNoEntry = 0xffff;
  std::uint64_t seed = 0;
  std::span<const std::uint16_t> slots;
};

// The page files carried inside the program. A view over constant data: it owns nothing and is
// safe to read from any thread at once.
class AssetTable {
 public:
  constexpr AssetTable(std::span<const EmbeddedAsset> entries, AssetIndex index,
                       std::span<const PolicyHash> global_hashes,
                       std::span<const HtmlPolicyHashes> html_hashes)
      : entries_(entries),
        index_(index),
        global_hashes_(global_hashes),
        html_hashes_(html_hashes) {}

  // The decoded bytes of the entry with this key, in a new buffer (nothing is cached), or nothing
  // when no entry has the key or its stored bytes do not decode.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  // Every entry with its stored bytes, in the table's order.
  std::span<const EmbeddedAsset> entries() const { return entries_; }

  // The global digests followed by those of the HTML file with this key.
  std::vector<PolicyHash> policy_hashes(std::string_view key) const;

 private:
  const EmbeddedAsset* find(std::string_view key) const;

  std::span<const EmbeddedAsset> entries_;
  AssetIndex index_;
  std::span<const PolicyHash> global_hashes_;
  std::span<const HtmlPolicyHashes> html_hashes_;
};

// Decodes one brotli stream into a new buffer; nothing when the stream is broken or truncated.
std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stored);

// The table generated from ui/ when the program is built.
const AssetTable& embedded_page_files();

}  // namespace ambrook
