// The sample file server's content, read by the program's own readers: the
// manifest lists every archive the site serves, each archive unpacks into the
// bundle of its version, and the update manifest announces a newer program.
#include "sample_site.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <tuple>

#include "app/semantic_version.h"
#include "catalogue/catalogue_steps.h"
#include "install/unpack_zip.h"
#include "installed/installed_version.h"
#include "scratch_folder.h"

namespace ambrook {
namespace {

using sample::make_sample_site;
using sample::SiteFile;

// Made once; a failure to make the archives throws, which fails the test.
const std::map<std::string, SiteFile>& site() {
  // A function-local static, so the site's archives are made on the first call and shared by both
  // tests; `value()` is read on every call, not only the first.
  static const auto files = make_sample_site();
  return files.value();
}

// A path the site does not serve records a non-fatal failure and yields a reference to an empty
// static string, so the calling test keeps going and fails on the empty body rather than crashing.
const std::string& body_at(const std::string& path) {
  static const std::string none;
  auto file = site().find(path);
  EXPECT_NE(file, site().end()) << path << " is not served";
  return file == site().end() ? none : file->second.body;
}

// For each platform, the same manifest is read twice. Each listed archive is taken from the site
// and unpacked into a fresh scratch folder with the program's own unzip. The bundle's reported
// version and its platform binary are then checked.
TEST(SampleSite, EveryListedArchiveUnpacksIntoTheBundleOfItsVersion) {
  const std::string& manifest = body_at("/OFX/Vornix/OFX-versions.json");
  for (const auto& [platform, binary] : {std::pair{"Win", "Contents/Win64/Vornix.ofx"},
                                         std::pair{"Mac", "Contents/MacOS/Vornix.ofx"}}) {
    SCOPED_TRACE(platform);
    const auto versions = plugin_versions_from_manifest(manifest, platform);
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_EQ(versions.front().version, "1.2.0") << "the newest version comes first";
    for (const PluginVersion& v : versions) {
      SCOPED_TRACE(v.filename);
      EXPECT_FALSE(v.changelog.empty());
      const std::string& zip = body_at(std::string("/OFX/Vornix/") + platform + "/" + v.filename);
      testing::ScratchFolder folder;
      // The span views the string's chars as bytes in place, for the whole length of the body.
      auto unpacked = unpack_zip(
          std::span(reinterpret_cast<const std::uint8_t*>(zip.data()), zip.size()), folder.path());
      ASSERT_TRUE(unpacked.has_value()) << unpacked.error();
      // The installed version carries a leading "v": "1.2.0" in the manifest must read back as
      // "v1.2.0".
      EXPECT_EQ(get_installed_ofx_version(folder.path()), "v" + v.version);
      EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Vornix.ofx.bundle" / binary));
    }
  }
}

TEST(SampleSite, AnnouncesANewerProgramVersion) {
  const auto manifest = nlohmann::json::parse(body_at("/Plugin Derurar/version.json"));
  const auto announced = parse_semantic_version(manifest.at("version").get<std::string>());
  const auto own = parse_semantic_version(AMBROOK_PROGRAM_VERSION);
  ASSERT_TRUE(announced && own);
  EXPECT_GT(std::tie(announced->major, announced->minor, announced->patch),
            std::tie(own->major, own->minor, own->patch));
  // `value(key, "")` gives an empty string for a missing key, so a manifest lacking any of the
  // three keys fails the comparison too.
  for (const char* key : {"download_url_win", "download_url_mac", "download_url"}) {
    EXPECT_EQ(manifest.value(key, ""), "https://ambrook.com/downloads/") << key;
  }
  // Called only for its own check that the download page is served; the body is not used.
  body_at("/downloads/");
}

}  // namespace
}  // namespace ambrook
