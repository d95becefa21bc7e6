#pragma once

// The version manifest "OFX-versions.json" in its three forms, and their
// readers. Each reader takes the whole manifest text and gives the typed
// record, or the JSON reader's description of the first fault (with line and
// column). Reading is strict: exactly one JSON value with only JSON white space
// around it; a record may be an object (keys matched exactly, unknown members
// skipped, a repeated defined key fails) or an array of its field values in
// field order; member types are exact; the file's order is kept.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambrook {

// One offered version; array shape [version, mac, win, changelog].
struct VersionEntry {
  std::string version;
  std::optional<std::string> mac;
  std::optional<std::string> win;
  std::optional<std::string> changelog;

  bool operator==(const VersionEntry&) const = default;
};

// {"versions": [VersionEntry...]}; array shape [versions].
struct OFXVersionsNew {
  std::vector<VersionEntry> versions;

  bool operator==(const OFXVersionsNew&) const = default;
};

// {"mac": [names] | null, "win": [names] | null}; array shape [mac, win].
struct OFXVersionsOld {
  std::optional<std::vector<std::string>> mac;
  std::optional<std::vector<std::string>> win;

  bool operator==(const OFXVersionsOld&) const = default;
};

// The plain list: archive file names of all platforms, in file order.
using FileNameList = std::vector<std::string>;

std::expected<OFXVersionsNew, std::string> read_ofx_versions_new(std::string_view text);
std::expected<OFXVersionsOld, std::string> read_ofx_versions_old(std::string_view text);
// Also reads the JSON list of names of a DCTL folder.
std::expected<FileNameList, std::string> read_file_name_list(std::string_view text);

}  // namespace ambrook
