/*
 * Builds small AssetTables for tests, plus helpers that brotli-encode text, copy bytes back into
 * text and format a SHA-256 digest as a quoted policy source. The constructor stores each file's
 * bytes, searches for a seed that puts every key in its own slot, then hands its own vectors to
 * the AssetTable it keeps.
 */
#include "asset_fixture.h"

#include <brotli/encode.h>

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <wincrypt.h>
#else
#include <openssl/evp.h>
#endif

#include "shell/assets/asset_key_hash.h"

namespace ambrook::testing {

std::vector<std::uint8_t> brotli_encode(const std::string& content) {
  // The buffer is the library's worst-case bound plus 16 bytes; size goes in as that capacity and
  // comes back as the number of bytes written, which the resize keeps.
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             content.size(), reinterpret_cast<const std::uint8_t*>(content.data()),
                             &size, out.data())) {
    throw std::runtime_error("brotli encoding failed");
  }
  out.resize(size);
  return out;
}

std::string text_of(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

#ifdef _WIN32
// The system's SHA-256 (CNG) and base64 (CryptoAPI).
std::string sha256_source(const std::vector<std::uint8_t>& bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(
          BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
    throw std::runtime_error("SHA-256 failed");
  }
  BCRYPT_HASH_HANDLE hash = nullptr;
  unsigned char digest[32];
  // The && chain stops at the first failing call; both handles are released before the result is
  // checked, so success and failure both free them.
  bool hashed = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)) &&
                BCRYPT_SUCCESS(BCryptHashData(hash, const_cast<PUCHAR>(bytes.data()),
                                              static_cast<ULONG>(bytes.size()), 0)) &&
                BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
  if (hash != nullptr) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  // 32 digest bytes make 44 base64 characters, which fit within 64.
  char base64[64];
  DWORD written = sizeof base64;
  if (!hashed ||
      !CryptBinaryToStringA(digest, sizeof digest, CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF,
                            base64, &written)) {
    throw std::runtime_error("SHA-256 failed");
  }
  return "'sha256-" + std::string(base64, written) + "'";
}
#else
std::string sha256_source(const std::vector<std::uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 failed");
  }
  unsigned char base64[64];
  // EVP_EncodeBlock returns the length without its trailing NUL: 44 characters for a 32-byte
  // digest, 45 bytes with the NUL.
  int written = EVP_EncodeBlock(base64, digest, static_cast<int>(length));
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64), written) + "'";
}
#endif

AssetFixture::AssetFixture(std::vector<File> files, std::vector<PolicyHash> global_hashes,
                           std::vector<PolicyHash> index_hashes)
    : global_hashes_(std::move(global_hashes)), index_hashes_(std::move(index_hashes)) {
  keys_.reserve(files.size());
  for (const File& file : files) {
    keys_.push_back(file.key);
    stored_.push_back(file.store_raw
                          ? std::vector<std::uint8_t>(file.content.begin(), file.content.end())
                          : brotli_encode(file.content));
  }
  // Entries are built only after stored_ stops growing, since a push_back into stored_ can move
  // the elements an entry was made from.
  for (std::size_t i = 0; i < files.size(); ++i) entries_.push_back({keys_[i], stored_[i]});

  std::uint64_t seed = 0;
  // Tries seeds 0, 1, 2, ... over files.size() + 1 slots (4 files give 5 slots) and keeps the
  // first seed where no two keys share a slot. If asset_slot depends only on its arguments, equal
  // keys collide for every seed and the loop never ends.
  for (;; ++seed) {
    slots_.assign(files.size() + 1, AssetIndex::kNoEntry);
    bool distinct = true;
    for (std::size_t i = 0; i < keys_.size() && distinct; ++i) {
      std::uint16_t& slot = slots_[asset_slot(seed, keys_[i], slots_.size())];
      distinct = slot == AssetIndex::kNoEntry;
      slot = static_cast<std::uint16_t>(i);
    }
    if (distinct) break;
  }
  // Only /index.html gets index_hashes_; global_hashes_ go to the table as a separate list.
  html_hashes_.push_back({"/index.html", index_hashes_});
  table_ = std::make_unique<AssetTable>(entries_, AssetIndex{seed, slots_}, global_hashes_,
                                        html_hashes_);
}

}  // namespace ambrook::testing
