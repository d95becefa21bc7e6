#include "manifest/version_manifest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ambrook {
namespace {

using ::testing::HasSubstr;
using Names = std::vector<std::string>;

VersionEntry entry(std::string version, std::optional<std::string> mac,
                   std::optional<std::string> win, std::optional<std::string> changelog) {
  return {std::move(version), std::move(mac), std::move(win), std::move(changelog)};
}

TEST(ReadOfxVersionsNew, ReadsBothShapesAndKeepsOrder) {
  struct Case {
    std::string text;
    std::vector<VersionEntry> versions;
  };
  const std::vector<Case> cases = {
      {R"({"versions": [{"version": "1.2.0", "win": "Vornix_v1.2.0_Win.zip"}]})",
       {entry("1.2.0", std::nullopt, "Vornix_v1.2.0_Win.zip", std::nullopt)}},
      {R"({"versions": [["1.2.0", null, "Vornix_v1.2.0_Win.zip", "Fixes"]]})",
       {entry("1.2.0", std::nullopt, "Vornix_v1.2.0_Win.zip", "Fixes")}},
      {R"([[{"version": "1.2.0"}]])", {entry("1.2.0", std::nullopt, std::nullopt, std::nullopt)}},
      {R"({"versions": []})", {}},
      // Members in any order, unknown ones skipped at both levels, escapes undone.
      {R"( {"notes": {"a": [1, 2], "a": null}, "versions": [
             {"changelog": "Line 1\nLine 2", "win": "", "Version": 3, "version": "v2\u00e9",
              "mac": "100%.zip"},
             {"version": "1.0", "changelog": null, "mac": null}]}
       )",
       {entry("v2\xC3\xA9", "100%.zip", "", "Line 1\nLine 2"),
        entry("1.0", std::nullopt, std::nullopt, std::nullopt)}},
      {"{\"ver\\u0073ions\": [{\"version\": \"1\", \"win\": \"a.zip\"}, "
       "{\"version\": \"1\", \"win\": \"a.zip\"}]}\r\n\t ",
       {entry("1", std::nullopt, "a.zip", std::nullopt),
        entry("1", std::nullopt, "a.zip", std::nullopt)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_ofx_versions_new(c.text);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(read->versions, c.versions);
  }
}

TEST(ReadOfxVersionsOld, ReadsListsOrNone) {
  struct Case {
    std::string text;
    OFXVersionsOld expected;
  };
  const std::vector<Case> cases = {
      {R"({"mac": null, "win": ["a.zip", "b.zip"]})", {std::nullopt, Names{"a.zip", "b.zip"}}},
      {R"({})", {}},
      {R"({"versions": [{"version": "1.2.0", "win": "x.zip"}]})", {}},
      {R"({"win": [], "mac": ["m.zip", "m.zip"]})", {Names{"m.zip", "m.zip"}, Names{}}},
      {R"([null, ["w.zip"]])", {std::nullopt, Names{"w.zip"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_ofx_versions_old(c.text);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, c.expected);
  }
}

TEST(ReadFileNameList, ReadsNamesInOrder) {
  struct Case {
    std::string text;
    Names expected;
  };
  const std::vector<Case> cases = {
      {R"([])", {}},
      {R"(["Vornix_v1.2.0_Win.zip", "Vornix_v1.2.0_Mac.zip"])",
       {"Vornix_v1.2.0_Win.zip", "Vornix_v1.2.0_Mac.zip"}},
      {"\n[\"b\", \"a\", \"b\"]\n", {"b", "a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_file_name_list(c.text);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, c.expected);
  }
}

enum class Reader { kNew, kOld, kList };

std::optional<std::string> fault_of(Reader reader, const std::string& text) {
  switch (reader) {
    case Reader::kNew: {
      auto read = read_ofx_versions_new(text);
      return read ? std::nullopt : std::optional(read.error());
    }
    case Reader::kOld: {
      auto read = read_ofx_versions_old(text);
      return read ? std::nullopt : std::optional(read.error());
    }
    case Reader::kList: {
      auto read = read_file_name_list(text);
      return read ? std::nullopt : std::optional(read.error());
    }
  }
  return std::nullopt;
}

TEST(VersionManifestReaders, RejectFaultsWithDescription) {
  struct Case {
    Reader reader;
    std::string text;
    std::string fault;  // a part of the description
  };
  const std::vector<Case> cases = {
      // Record shapes and lengths.
      {Reader::kNew, R"({"versions": [["1.2.0", null, "Vornix_v1.2.0_Win.zip"]]})",
       "invalid length 3, expected struct VersionEntry with 4 elements"},
      {Reader::kNew, R"({"versions": [["1", null, null, null, null]]})",
       "invalid length 5, expected struct VersionEntry with 4 elements"},
      {Reader::kNew, R"([])", "invalid length 0, expected struct OFXVersionsNew with 1 element"},
      {Reader::kNew, R"(["a.zip"])", "invalid type: string \"a.zip\", expected a sequence"},
      {Reader::kOld, R"([["a.zip"]])", "expected struct OFXVersionsOld with 2 elements"},
      {Reader::kOld, R"(["a.zip", "b.zip"])", "expected a sequence or null"},
      {Reader::kNew, R"({"versions": [null]})", "invalid type: null, expected struct VersionEntry"},
      {Reader::kNew, R"("1.2.0")", "expected struct OFXVersionsNew"},
      {Reader::kOld, R"(true)", "invalid type: boolean `true`, expected struct OFXVersionsOld"},
      // Required and repeated keys; exact key match.
      {Reader::kNew, R"({"versions": null})", "invalid type: null, expected a sequence"},
      {Reader::kNew, R"({})", "missing field `versions`"},
      {Reader::kNew, R"({"versions": [{"Version": "1.2.0"}]})", "missing field `version`"},
      {Reader::kNew, R"({"versions": [], "versions": []})", "duplicate field `versions`"},
      {Reader::kNew, R"({"versions": [{"version": "1", "win": "a", "w\u0069n": "b"}]})",
       "duplicate field `win`"},
      {Reader::kOld, R"({"win": null, "win": null})", "duplicate field `win`"},
      // Member types; one bad entry fails the whole read.
      {Reader::kNew, R"({"versions": [{"version": "1.0"}, {"version": 1}]})",
       "invalid type: integer `1`, expected a string"},
      {Reader::kNew, R"({"versions": [{"version": null}]})",
       "invalid type: null, expected a string"},
      {Reader::kNew, R"({"versions": [{"version": "1", "win": 2.5}]})",
       "invalid type: floating point `2.5`, expected a string or null"},
      {Reader::kNew, R"({"versions": [{"version": "1", "changelog": ["a"]}]})",
       "invalid type: sequence, expected a string or null"},
      {Reader::kOld, R"({"mac": "a.zip"})", "invalid type: string \"a.zip\", expected a sequence"},
      {Reader::kOld, R"({"mac": {}})", "invalid type: map, expected a sequence or null"},
      {Reader::kList, R"(["a.zip", 3])", "invalid type: integer `3`, expected a string"},
      {Reader::kList, R"(["a.zip", null])", "invalid type: null, expected a string"},
      {Reader::kList, R"({})", "invalid type: map, expected a sequence"},
      // Syntax: strict JSON, exactly one value.
      {Reader::kList, R"(["a.zip",])", "syntax error"},
      {Reader::kNew, R"({"versions": [],})", "syntax error"},
      {Reader::kList, "[] // none", "syntax error"},
      {Reader::kList, "/* none */ []", "syntax error"},
      {Reader::kList, "[] []", "syntax error"},
      {Reader::kOld, "{} x", "syntax error"},
      {Reader::kList, "", "syntax error"},
      {Reader::kList, " \n\t", "syntax error"},
      {Reader::kList, "['a.zip']", "syntax error"},
      {Reader::kOld, "{mac: null}", "syntax error"},
      {Reader::kList, std::string("[]\0", 3), "trailing characters at line 1 column 3"},
      {Reader::kList, std::string("[\"a\0\"]", 6), "syntax error"},
      {Reader::kList, "\xEF\xBB\xBF[]", "line 1 column 1"},
      {Reader::kList, "\f[]", "syntax error"},
      {Reader::kList, "[\"\xFF\"]", "syntax error"},
      // An unknown member must still be well-formed.
      {Reader::kOld, R"({"notes": [1, }, "win": []})", "syntax error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    std::optional<std::string> fault = fault_of(c.reader, c.text);
    ASSERT_TRUE(fault.has_value());
    EXPECT_THAT(*fault, HasSubstr(c.fault));
  }
}

TEST(VersionManifestReaders, FaultNamesLineAndColumn) {
  auto read = read_ofx_versions_new("{\"versions\": [\n  {\"version\": 1}]}");
  ASSERT_FALSE(read.has_value());
  EXPECT_THAT(read.error(), HasSubstr("at line 2 column"));
}

// The fall-through of the catalogue rests on which forms a text does not read as.
TEST(VersionManifestReaders, FormsThatDoNotOverlap) {
  for (const std::string text : {R"([])", R"(["a.zip"])", R"(["Vornix_v1_Win.zip", "b"])"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_ofx_versions_new(text).has_value());
    EXPECT_FALSE(read_ofx_versions_old(text).has_value());
    EXPECT_TRUE(read_file_name_list(text).has_value());
  }
  EXPECT_FALSE(read_file_name_list(R"({"versions": []})").has_value());
}

TEST(VersionManifestReaders, DeepNestingInSkippedMemberIsRead) {
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  auto read = read_ofx_versions_old(R"({"notes": )" + deep + R"(, "win": ["a.zip"]})");
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->win, Names{"a.zip"});
}

}  // namespace
}  // namespace ambrook
