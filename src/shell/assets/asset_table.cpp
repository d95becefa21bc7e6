/*
 * Looks up and decodes the page files carried in the program. find maps a key through the
 * perfect-hash index to one entry and confirms its key, get decodes that entry's brotli stream
 * into a fresh buffer, and policy_hashes gathers the policy digests for one HTML file. All state
 * is read-only spans fixed when the table is constructed.
 */
#include "shell/assets/asset_table.h"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

#include "shell/assets/asset_key_hash.h"

namespace ambrook {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
using Decoder = std::unique_ptr<BrotliDecoderState, DecoderDeleter>;

}  // namespace

std::optional<std::vector<std::uint8_t>> brotli_decode(std::span<const std::uint8_t> stored) {
  Decoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  // The buffer starts at the stored size, at least 64 bytes, and doubles on each NEEDS_MORE_OUTPUT
  // while keeping what was already written. For example, 100 stored bytes that decode to 500 grow
  // the buffer from 100 to 200 to 400 to 800, then it is cut to 500.
  std::vector<std::uint8_t> out(std::max<std::size_t>(stored.size(), 64));
  const std::uint8_t* next_in = stored.data();
  std::size_t available_in = stored.size();
  std::size_t written = 0;
  for (;;) {
    std::uint8_t* next_out = out.data() + written;
    std::size_t available_out = out.size() - written;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    written = out.size() - available_out;
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Bytes after the end of the stream mean the stored data is not one stream.
        if (available_in != 0) return std::nullopt;
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated
      case BROTLI_DECODER_RESULT_ERROR:
        return std::nullopt;
    }
  }
}

const EmbeddedAsset* AssetTable::find(std::string_view key) const {
  if (index_.slots.empty()) return nullptr;
  // The index sends every key to some slot, so the entry must still be checked: kNoEntry, or any
  // index past the entries, gives nothing, and a different key in that slot means the key is
  // absent.
  std::uint16_t entry = index_.slots[asset_slot(index_.seed, key, index_.slots.size())];
  if (entry >= entries_.size()) return nullptr;
  const EmbeddedAsset& candidate = entries_[entry];
  return candidate.key == key ? &candidate : nullptr;
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
  const EmbeddedAsset* asset = find(key);
  if (asset == nullptr) return std::nullopt;
  return brotli_decode(asset->stored);
}

std::vector<PolicyHash> AssetTable::policy_hashes(std::string_view key) const {
  std::vector<PolicyHash> hashes(global_hashes_.begin(), global_hashes_.end());
  for (const HtmlPolicyHashes& file : html_hashes_) {
    if (file.key == key) hashes.insert(hashes.end(), file.hashes.begin(), file.hashes.end());
  }
  return hashes;
}

}  // namespace ambrook
