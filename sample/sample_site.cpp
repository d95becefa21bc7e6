/*
 * Builds every file of a sample plug-in download server in memory. It makes a JSON manifest that
 * lists each version with one archive name per platform, an update manifest that announces a
 * program version, a small HTML page, and one zip per version and platform. Each zip holds a
 * bundle folder with an Info.plist that carries the version, and a generated binary whose bytes
 * vary by version and platform. The tables kVersions and kPlatforms drive both the manifest and
 * the archives, so the archive names the manifest lists are the same names the map serves.
 */
#include "sample_site.h"

#include <fmt/format.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>

#include "zip_archive.h"

namespace ambrook::sample {
namespace {

// One row per released version; the changelog separates its lines with "\n".
struct SampleVersion {
  std::string_view version;
  std::string_view changelog;
};

// Newest first, as a maker's manifest lists them.
constexpr std::array kVersions = {
    SampleVersion{"1.2.0",
                  "- Faster rendering of 4K frames\n- New grain presets\n- Fixes a crash when the "
                  "host changes the frame rate"},
    SampleVersion{"1.1.0", "- Adds the soft-light blend mode\n- Lower memory use"},
    SampleVersion{"1.0.0", "First release"},
};

struct SamplePlatform {
  std::string_view folder;  // on the server and in the archive's name
  std::string_view key;     // in the manifest
  std::string_view binary;  // the plug-in binary inside the bundle
};

// The folder names both the server folder and the archive's suffix: version "1.2.0" on "Win" is
// served as "/OFX/Vornix/Win/Vornix_v1.2.0_Win.zip".
constexpr std::array kPlatforms = {
    SamplePlatform{"Win", "win", "Contents/Win64/Vornix.ofx"},
    SamplePlatform{"Mac", "mac", "Contents/MacOS/Vornix.ofx"},
};

// The program version that the update manifest announces; newer than the program's own.
constexpr std::string_view kProgramVersion = "1.1.0";

// For example, 1.1.0 on Mac gives "Vornix_v1.1.0_Mac.zip". The manifest and the map key both use
// this name, so they cannot drift apart.
std::string archive_name(const SampleVersion& v, const SamplePlatform& p) {
  return fmt::format("Vornix_v{}_{}.zip", v.version, p.folder);
}

std::string info_plist(std::string_view version) {
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
      "<plist version=\"1.0\">\n<dict>\n"
      "\t<key>CFBundleIdentifier</key>\n\t<string>com.ambrook.vornix</string>\n"
      "\t<key>CFBundleName</key>\n\t<string>Vornix</string>\n"
      "\t<key>CFBundleShortVersionString</key>\n\t<string>{}</string>\n"
      "</dict>\n</plist>\n",
      version);
}

// A small stand-in for the plug-in binary: 4 KiB that differ by version and platform.
std::string binary(const SampleVersion& v, const SamplePlatform& p) {
  std::string bytes = fmt::format("Vornix {} {} sample binary\n", v.version, p.folder);
  while (bytes.size() < 4096) bytes.push_back(static_cast<char>(bytes.size() * 31 % 256));
  return bytes;
}

std::expected<std::string, std::string> bundle_archive(const SampleVersion& v,
                                                       const SamplePlatform& p) {
  const std::string root = "Vornix.ofx.bundle/";
  const std::string binary_path(p.binary);
  // Each folder comes before the items inside it, and every folder name ends in "/" so write_zip
  // stores it as a directory. The fourth item is the binary's parent folder:
  // "Contents/Win64/Vornix.ofx" is cut after its last slash, giving "Contents/Win64/".
  return write_zip({
      {root, ""},
      {root + "Contents/", ""},
      {root + "Contents/Info.plist", info_plist(v.version)},
      {root + binary_path.substr(0, binary_path.rfind('/') + 1), ""},
      {root + binary_path, binary(v, p)},
  });
}

std::string versions_manifest() {
  auto versions = nlohmann::json::array();
  for (const SampleVersion& v : kVersions) {
    nlohmann::json entry = {{"version", v.version}, {"changelog", v.changelog}};
    // Each archive name is stored under the platform's manifest key, so a version entry carries
    // one key per platform next to "version" and "changelog".
    for (const SamplePlatform& p : kPlatforms) entry[std::string(p.key)] = archive_name(v, p);
    versions.push_back(entry);
  }
  // The JSON is indented by two spaces, and a newline ends the file.
  return nlohmann::json{{"versions", versions}}.dump(2) + "\n";
}

std::string update_manifest() {
  // The update manifest carries only constants: the fixed program version, placeholder notes, and
  // the same download address for both platforms and for the generic key.
  return nlohmann::json{
             {"version", kProgramVersion},
             {"notes", "Sample release notes"},
             {"download_url_win", "https://ambrook.com/downloads/"},
             {"download_url_mac", "https://ambrook.com/downloads/"},
             {"download_url", "https://ambrook.com/downloads/"},
         }
             .dump(2) +
         "\n";
}

constexpr std::string_view kDownloadsPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Downloads</title></head>\n"
    "<body><h1>Ambrook Plugins</h1><p>This is the sample server's download page.</p></body>"
    "</html>\n";

}  // namespace

// Keys are decoded paths, so the space in "/Plugin Derurar/version.json" stays literal.
std::expected<std::map<std::string, SiteFile>, std::string> make_sample_site() {
  std::map<std::string, SiteFile> site;
  site["/OFX/Vornix/OFX-versions.json"] = {"application/json", versions_manifest()};
  site["/Plugin Derurar/version.json"] = {"application/json", update_manifest()};
  site["/downloads/"] = {"text/html; charset=utf-8", std::string(kDownloadsPage)};
  // Makes 3 × 2 = 6 archives. The first zip failure returns its error, and the files built so far
  // are discarded.
  for (const SampleVersion& v : kVersions) {
    for (const SamplePlatform& p : kPlatforms) {
      auto zip = bundle_archive(v, p);
      if (!zip) return std::unexpected(zip.error());
      site[fmt::format("/OFX/Vornix/{}/{}", p.folder, archive_name(v, p))] = {"application/zip",
                                                                              std::move(*zip)};
    }
  }
  return site;
}

}  // namespace ambrook::sample
