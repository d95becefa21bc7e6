#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ambrook {

// The hash of the page-file index: FNV-1a over the key's bytes, started from the seed and
// finished with a 64-bit mixer. The build-time generator searches the seed under which every key
// lands in a slot of its own; the table probes with the same function.
constexpr std::uint64_t asset_key_hash(std::uint64_t seed, std::string_view key) {
  std::uint64_t hash = 0xcbf29ce484222325ULL ^ seed;
  for (char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdULL;
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ULL;
  hash ^= hash >> 33;
  return hash;
}

constexpr std::size_t asset_slot(std::uint64_t seed, std::string_view key, std::size_t slots) {
  return static_cast<std::size_t>(asset_key_hash(seed, key) % slots);
}

}  // namespace ambrook
