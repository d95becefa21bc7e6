#pragma once

// The pure steps of the version catalogue: where the manifest lies, and which
// of its entries a platform is offered.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/plugin_version.h"
#include "manifest/version_manifest.h"

namespace ambrook {

// The URL of "OFX-versions.json" in the folder above the platform folder
// `server_url`: trailing platform names and slashes are cut off (case-sensitive).
std::string derive_manifest_url(std::string_view server_url, std::string_view platform);

// The entry's record for the lower-cased platform: its "mac" file for "mac",
// its "win" file for "win"; none when that file has no value or for any other
// platform.
std::optional<PluginVersion> entry_to_version_object(const VersionEntry& entry,
                                                     std::string_view lower_platform);

// A record with no changelog and the version taken from the name.
PluginVersion file_name_to_version_object(std::string_view name);

// Whether the lower-cased name contains the lower-cased platform and the name
// ends in ".zip" (case-sensitive).
bool matches_platform_archive(std::string_view name, std::string_view platform);

// The text after the first lower-case "v" up to the next "v" or "_" or the
// end; "unknown" when the name has no lower-case "v".
std::string version_from_file_name(std::string_view name);

// The records that the manifest text offers for the platform (as the page
// passed it), from the first of its three forms that gives any: the new form,
// the old form, the plain list. Empty when no form gives one.
std::vector<PluginVersion> plugin_versions_from_manifest(std::string_view text,
                                                         std::string_view platform);

}  // namespace ambrook
