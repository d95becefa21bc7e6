#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ambrook {

// A semantic version: MAJOR.MINOR.PATCH[-PRE-RELEASE][+BUILD].
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Parses the text by the semantic versioning grammar; nothing for a text that does not fit it.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

}  // namespace ambrook
