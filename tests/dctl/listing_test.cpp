/*
 * Checks read_dctl_listing. A body that parses as one JSON array of strings is returned as
 * written, neither sorted nor decoded nor filtered. Any other body, malformed JSON included, is
 * scanned as an HTML index page, and a scan that finds no names gives the no-files error.
 */
#include "dctl/listing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ambrook {
namespace {

using Names = std::vector<std::string>;

TEST(ReadDctlListing, TakesAJsonListAsItStandsAndScansAnythingElse) {
  struct Case {
    const char* body;
    std::optional<Names> names;  // none: "No DCTL files found on server"
  };
  // The last case is an array holding a number, so it is scanned as a page and its embedded link
  // found. An empty array is an empty list, not an error.
  const Case cases[] = {
      {R"(["b.dctl", "a.dctl", "b.dctl", "notes.txt"])",
       Names{"b.dctl", "a.dctl", "b.dctl", "notes.txt"}},
      {"[]", Names{}},
      {" \t[ ]\r\n", Names{}},
      {R"(["Film%20Look.dctl", "../up.dctl", ""])", Names{"Film%20Look.dctl", "../up.dctl", ""}},
      // Not a list of strings: scanned as an index page.
      {R"(["x", 1])", std::nullopt},
      {"[null]", std::nullopt},
      {R"([["a.dctl"]])", std::nullopt},
      {R"("a.dctl")", std::nullopt},
      {R"({"files": ["a.dctl"]})", std::nullopt},
      {"[] []", std::nullopt},
      {"[\"a.dctl\",]", std::nullopt},
      {"", std::nullopt},
      {R"(<a href="z.dctl"></a> <a href="Y.dctle"></a>)", Names{"Y.dctle", "z.dctl"}},
      {R"([1, "<a href="x.dctl">"])", Names{"x.dctl"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto names = read_dctl_listing(c.body);
    if (c.names) {
      ASSERT_TRUE(names.has_value()) << names.error();
      EXPECT_EQ(*names, *c.names);
    } else {
      EXPECT_EQ(names, std::unexpected(std::string("No DCTL files found on server")));
    }
  }
}

}  // namespace
}  // namespace ambrook
