/*
 * Pure helpers for the version catalogue. One derives the manifest URL from a platform folder URL.
 * The others turn manifest text into PluginVersion records by trying three forms in turn: the new
 * object form, then the old per-platform name lists, then a plain list of file names. The first
 * form that yields any record for the platform wins.
 */
#include "catalogue/catalogue_steps.h"

#include "text/unicode_case.h"

namespace ambrook {
namespace {

// An empty suffix would loop forever, hence the early return. Repeats are all cut: "a/Win/Win"
// with "/Win" becomes "a".
void remove_suffix_repeatedly(std::string& text, std::string_view suffix) {
  if (suffix.empty()) return;
  while (text.ends_with(suffix)) text.resize(text.size() - suffix.size());
}

}  // namespace

std::string derive_manifest_url(std::string_view server_url, std::string_view platform) {
  std::string url(server_url);
  const std::string folder(platform);
  // With a trailing slash, "host/OFX/Vornix/Win/" loses "Win/" and then its last "/", giving
  // "host/OFX/Vornix/OFX-versions.json".
  if (url.ends_with('/')) {
    remove_suffix_repeatedly(url, folder + "/");
  } else {
    // Without one, "host/Vornix/Win" loses "/Win". The bare-name pass then also cuts a name joined
    // straight onto the path, so "host/VornixWin" becomes "host/Vornix".
    remove_suffix_repeatedly(url, "/" + folder);
    remove_suffix_repeatedly(url, folder);
  }
  remove_suffix_repeatedly(url, "/");
  return url + "/OFX-versions.json";
}

std::optional<PluginVersion> entry_to_version_object(const VersionEntry& entry,
                                                     std::string_view lower_platform) {
  // Stays null for any platform other than "mac" or "win", which yields no record.
  const std::optional<std::string>* file = nullptr;
  if (lower_platform == "mac") file = &entry.mac;
  if (lower_platform == "win") file = &entry.win;
  if (!file || !file->has_value()) return std::nullopt;
  return PluginVersion{entry.changelog.value_or(""), **file, entry.version};
}

PluginVersion file_name_to_version_object(std::string_view name) {
  return PluginVersion{"", std::string(name), version_from_file_name(name)};
}

bool matches_platform_archive(std::string_view name, std::string_view platform) {
  // Lower-casing both sides lets "Win" match "win". The ".zip" test is case-sensitive, so "X.ZIP"
  // fails.
  return name.ends_with(".zip") && text::to_lower(name).contains(text::to_lower(platform));
}

std::string version_from_file_name(std::string_view name) {
  // In "Vornix_v1.2.0_Win.zip" the capital "V" is skipped, the rest after "_v" is "1.2.0_Win.zip",
  // and the cut at "_" gives "1.2.0". In "divx_v2" the result is "x".
  const std::size_t v = name.find('v');
  if (v == std::string_view::npos) return "unknown";
  std::string_view rest = name.substr(v + 1);
  return std::string(rest.substr(0, rest.find_first_of("v_")));
}

std::vector<PluginVersion> plugin_versions_from_manifest(std::string_view text,
                                                         std::string_view platform) {
  const std::string lower_platform = text::to_lower(platform);
  std::vector<PluginVersion> records;

  // A new-form manifest with no entry for this platform falls through to the old form instead of
  // returning empty.
  if (auto manifest = read_ofx_versions_new(text)) {
    for (const VersionEntry& entry : manifest->versions) {
      if (auto record = entry_to_version_object(entry, lower_platform)) {
        records.push_back(std::move(*record));
      }
    }
    if (!records.empty()) return records;
  }

  if (auto manifest = read_ofx_versions_old(text)) {
    const std::optional<std::vector<std::string>>* names = nullptr;
    if (lower_platform == "mac") names = &manifest->mac;
    if (lower_platform == "win") names = &manifest->win;
    if (names && names->has_value()) {
      // Old-form records have no changelog; their version comes from each file name.
      for (const std::string& name : **names) records.push_back(file_name_to_version_object(name));
    }
    if (!records.empty()) return records;
  }

  if (auto names = read_file_name_list(text)) {
    for (const std::string& name : *names) {
      // The plain list is not split by platform, so the platform text in each name does the
      // filtering; the platform is passed as given because the matcher lower-cases it.
      if (matches_platform_archive(name, platform)) {
        records.push_back(file_name_to_version_object(name));
      }
    }
  }
  return records;
}

}  // namespace ambrook
