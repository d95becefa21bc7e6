/*
 * Table tests for the steps that turn a server folder and a platform into manifest records:
 * deriving the manifest's URL, reading a version out of a file name, matching archive names to a
 * platform, picking a platform's file from a manifest entry, writing a record as JSON, and the
 * manifest reader that falls through three forms. Each row names its input in SCOPED_TRACE so a
 * failing row can be told apart.
 */
#include "catalogue/catalogue_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ambrook {
namespace {

TEST(DeriveManifestUrl, CutsPlatformFolderAndSlashes) {
  struct Case {
    std::string server_url;
    std::string platform;
    std::string url;
  };
  const std::string base = "https://files.example/OFX/Vornix";
  // The rows expect one trailing slash to go, then the platform cut from the end as plain
  // case-sensitive text, repeats included (".../Win/Win/" loses both), then any slashes left:
  // "VornixWin" loses "Win", "?x=Win" is cut inside the query, "/Win//" keeps its "Win", and "win"
  // or "WIN" cut nothing.
  const std::vector<Case> cases = {
      {base + "/Win/", "Win", base + "/OFX-versions.json"},
      {base + "/Win", "Win", base + "/OFX-versions.json"},
      {base + "/Mac/", "Mac", base + "/OFX-versions.json"},
      {base + "/", "Win", base + "/OFX-versions.json"},
      {base, "Win", base + "/OFX-versions.json"},
      {base + "/Win/Win/", "Win", base + "/OFX-versions.json"},
      {base + "/Win//", "Win", base + "/Win/OFX-versions.json"},
      {base + "Win", "Win", base + "/OFX-versions.json"},
      {base + "/Win/", "win", base + "/Win/OFX-versions.json"},
      {base + "/Win/", "WIN", base + "/Win/OFX-versions.json"},
      {base + "/Win/", "", base + "/Win/OFX-versions.json"},
      {base + "/Win", "", base + "/Win/OFX-versions.json"},
      {base + "///", "", base + "/OFX-versions.json"},
      {base + "/Win?x=Win", "Win", base + "/Win?x=/OFX-versions.json"},
      {"", "Win", "/OFX-versions.json"},
      {"", "", "/OFX-versions.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server_url + " | " + c.platform);
    EXPECT_EQ(derive_manifest_url(c.server_url, c.platform), c.url);
  }
}

TEST(VersionFromFileName, TakesTextAfterFirstLowerCaseV) {
  // The rows expect the text between the first and the next lower-case 'v', cut at its first '_':
  // "dev_v1.2" gives "" because the first 'v' is in "dev", a capital 'V' does not count, and no
  // lower-case 'v' at all gives "unknown".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Vornix_v1.2.0_Win.zip", "1.2.0"},
      {"Vornix_v1.2.0_Win_x64.zip", "1.2.0"},
      {"Vornix_v1.2.0.zip", "1.2.0.zip"},
      {"Vornix_v1.2.0-Win.zip", "1.2.0-Win.zip"},
      {"Vornix_v1.2v3_Win.zip", "1.2"},
      {"Vornix_v_Win.zip", ""},
      {"Vornix_dev_v1.2_Win.zip", ""},
      {"Vornix_V1.2.0_Win.zip", "unknown"},
      {"Vornix-1.2.0.zip", "unknown"},
      {"v", ""},
      {"", "unknown"},
  };
  for (const auto& [name, version] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(version_from_file_name(name), version);
  }
}

TEST(MatchesPlatformArchive, LowerCasedContainsAndExactZipSuffix) {
  struct Case {
    std::string name;
    std::string platform;
    bool matches;
  };
  // The platform may appear anywhere in the lower-cased name, so "darwin" matches "Win", while
  // ".zip" must end the name in exact lower case; with an empty platform only the ending decides.
  // In the last row the '.' is case-ignorable and "zip" follows, so the second Σ is not word-final
  // and lowers to σ, not ς.
  const std::vector<Case> cases = {
      {"Vornix_v1.2.0_Win.zip", "Win", true},
      {"Vornix_v1.2.0_Mac.zip", "Win", false},
      {"Vornix_v1.1.0_darwin.zip", "Win", true},
      {"Vornix_v1.0.0_Win.ZIP", "Win", false},
      {"Vornix_v1.0.0_Win.Zip", "Win", false},
      {"Vornix_v1.0.0_Win.zip.txt", "Win", false},
      {"VORNIX_WINDOWS.zip", "Windows", true},
      {"vornix_windows.zip", "WINDOWS", true},
      {"Vornix_WinDows.zip", "windows", true},
      {"Vornix_v1_Win.zip", "Windows", false},
      {"anything.zip", "", true},
      {"anything.txt", "", false},
      {"", "", false},
      // Full Unicode lower-casing, not only A to Z.
      {"Vornix_\xC3\x89T\xC3\x89.zip", "\xC3\xA9t\xC3\xA9", true},  // ÉTÉ / été
      {"Vornix_\xCE\xA3\xCE\xA3.zip", "\xCF\x83\xCF\x83", true},    // ΣΣ before "." / σσ
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " | " + c.platform);
    EXPECT_EQ(matches_platform_archive(c.name, c.platform), c.matches);
  }
}

TEST(EntryToVersionObject, PicksFileOfLowerCasedPlatform) {
  const VersionEntry both{"1.2.0", "Vornix_v1.2.0_Mac.zip", "Vornix_v1.2.0_Win.zip", "Fixes"};
  const VersionEntry win_only{"v1.1", std::nullopt, "", std::nullopt};
  struct Case {
    const VersionEntry* entry;
    std::string platform;
    std::optional<PluginVersion> record;
  };
  // Only the lower-case keys "win" and "mac" pick a file, so "Win", "windows" and "" give none; an
  // empty file name still counts as present, the version is kept as written ("v1.1"), and an
  // absent changelog becomes empty.
  const std::vector<Case> cases = {
      {&both, "win", PluginVersion{"Fixes", "Vornix_v1.2.0_Win.zip", "1.2.0"}},
      {&both, "mac", PluginVersion{"Fixes", "Vornix_v1.2.0_Mac.zip", "1.2.0"}},
      {&both, "Win", std::nullopt},
      {&both, "windows", std::nullopt},
      {&both, "", std::nullopt},
      {&win_only, "win", PluginVersion{"", "", "v1.1"}},
      {&win_only, "mac", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform);
    EXPECT_EQ(entry_to_version_object(*c.entry, c.platform), c.record);
  }
}

TEST(PluginVersion, WritesKeysInAscendingOrder) {
  PluginVersion record{"Line 1\nLine 2", "Vornix_v1.2.0_Win.zip", "1.2.0"};
  // Keys come out sorted, changelog, filename, version, with the newline escaped as \n.
  EXPECT_EQ(
      to_json(record).dump(),
      R"({"changelog":"Line 1\nLine 2","filename":"Vornix_v1.2.0_Win.zip","version":"1.2.0"})");
  // A bare file name gives an empty changelog and the version read from the name, "2" from "_v2_".
  EXPECT_EQ(file_name_to_version_object("Vornix_v2_Mac.zip"),
            (PluginVersion{"", "Vornix_v2_Mac.zip", "2"}));
}

// The three forms, tried in order; the first that gives a record answers.
TEST(PluginVersionsFromManifest, FallsThroughTheForms) {
  const std::string new_form = R"({"versions": [
      {"version": "1.2.0", "win": "Vornix_v1.2.0_Win.zip", "mac": "Vornix_v1.2.0_Mac.zip",
       "changelog": "Fixes"},
      {"version": "1.1.0", "mac": "Vornix_v1.1.0_Mac.zip", "changelog": null}]})";
  const std::string new_form_mac_only =
      R"({"versions": [{"version": "1.0", "mac": "m.zip"}], "win": ["old_v0.9_Win.zip"]})";
  const std::string both_forms =
      R"({"versions": [{"version": "1.0", "win": "new.zip"}], "win": ["old.zip"]})";
  const std::string plain = R"(["Vornix_v1.2.0_Win.zip", "Vornix_v1.2.0_Mac.zip",
      "Vornix_v1.1.0_darwin.zip", "Vornix_v1.0.0_Win.ZIP"])";
  using Records = std::vector<PluginVersion>;
  struct Case {
    std::string text;
    std::string platform;
    Records records;
  };
  // New-form rows lower-case the platform before the lookup, so "WIN" works and "Windows" finds no
  // key; when no entry has the platform's file the old form's top-level list answers, and the new
  // form wins when both give records. Old-form rows keep every name unfiltered and give nothing
  // for "Windows". Plain-list rows keep duplicates. Text that is not a manifest, or an entry whose
  // version is a number, gives no records.
  const std::vector<Case> cases = {
      {new_form, "Win", {{"Fixes", "Vornix_v1.2.0_Win.zip", "1.2.0"}}},
      {new_form,
       "Mac",
       {{"Fixes", "Vornix_v1.2.0_Mac.zip", "1.2.0"}, {"", "Vornix_v1.1.0_Mac.zip", "1.1.0"}}},
      {new_form, "WIN", {{"Fixes", "Vornix_v1.2.0_Win.zip", "1.2.0"}}},
      {new_form, "Windows", {}},
      // No "win" file in the new form: the old form's top-level "win" answers.
      {new_form_mac_only, "Win", {{"", "old_v0.9_Win.zip", "0.9"}}},
      {R"({"versions": [{"version": "1.0", "mac": "m.zip"}]})", "Win", {}},
      {both_forms, "Win", {{"", "new.zip", "1.0"}}},
      // Old form: every name offered, unfiltered; [] and null fall through.
      {R"({"win": ["readme.txt", "a_Mac.zip"]})",
       "Win",
       {{"", "readme.txt", "unknown"}, {"", "a_Mac.zip", "unknown"}}},
      {R"({"win": []})", "Win", {}},
      {R"({"win": null, "mac": ["m.zip"]})", "Win", {}},
      {R"({"win": ["a.zip"]})", "Windows", {}},
      // Plain list: filtered by platform and ".zip".
      {plain,
       "Win",
       {{"", "Vornix_v1.2.0_Win.zip", "1.2.0"}, {"", "Vornix_v1.1.0_darwin.zip", "1.1.0"}}},
      {R"(["A_Windows.zip", "b_WINDOWS.zip", "c_win.zip"])",
       "Windows",
       {{"", "A_Windows.zip", "unknown"}, {"", "b_WINDOWS.zip", "unknown"}}},
      {R"(["x_v1.zip", "x_v1.zip", "y.txt"])",
       "",
       {{"", "x_v1.zip", "1.zip"}, {"", "x_v1.zip", "1.zip"}}},
      {R"([])", "Win", {}},
      // Not a manifest at all.
      {"<html><body>404 Not Found</body></html>", "Win", {}},
      {"", "Win", {}},
      {R"({"versions": [{"version": 1, "win": "a.zip"}]})", "Win", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.platform + " | " + c.text);
    EXPECT_EQ(plugin_versions_from_manifest(c.text, c.platform), c.records);
  }
}

}  // namespace
}  // namespace ambrook
