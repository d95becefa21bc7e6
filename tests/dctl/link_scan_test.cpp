/*
 * Checks scan_dctl_links on index pages. It returns the percent-decoded names of links ending in
 * .dctl or .dctle, without duplicates and sorted by byte. Only an <a tag followed by white space
 * and then href="…" counts. Values starting with lowercase http or with ../ are dropped before
 * decoding, as is an extension with nothing before it.
 */
#include "dctl/link_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ambrook {
namespace {

using Names = std::vector<std::string>;

struct ScanCase {
  const char* page;
  Names names;
};

TEST(ScanDctlLinks, FindsTheLinkedNames) {
  // The extension is matched greedily on the raw value: x.dctl.txt gives x.dctl, a.dctle.dctl
  // gives itself, and x%2Edctl gives nothing because its dot is still encoded. An escape that does
  // not decode to UTF-8, such as %FF, stays as written.
  const ScanCase cases[] = {
      // Sorted by bytes: upper case before lower case, multi-byte after ASCII.
      {R"(<a href="B.dctl">B</a><a href="a.dctl">a</a><a href="A.dctl">A</a>)",
       {"A.dctl", "B.dctl", "a.dctl"}},
      {R"(<a href="z.dctl"></a><a href="%C3%A9.dctl"></a><a href="Z.dctl"></a>)",
       {"Z.dctl", "z.dctl", "\xC3\xA9.dctl"}},
      {R"(<A HREF="LOOK.DCTL">x</A>)", {"LOOK.DCTL"}},
      {R"(<a href="x.DctlE">)", {"x.DctlE"}},
      {"<a\n\t href=\"x.dctl\">", {"x.dctl"}},
      {"<a\xC2\xA0href=\"nbsp.dctl\">", {"nbsp.dctl"}},  // Unicode white space
      {R"(<a href="Film%20Look.dctl"></a><a href="Film Look.dctl"></a>)", {"Film Look.dctl"}},
      {R"(<a href="%FF.dctl">)", {"%FF.dctl"}},
      {R"(<a href="https://x/a.dctl"></a><a href="http://x/b.dctl"></a><a href="httpc.dctl">)", {}},
      {R"(<a href="HTTP://X/%41.dctl">)", {"HTTP://X/A.dctl"}},
      {R"(<a href="../up.dctl"></a><a href="./here.dctl"></a><a href="sub/s.dctl"></a>)",
       {"./here.dctl", "sub/s.dctl"}},
      {R"(<a href="%2E%2E/up.dctl">)", {"../up.dctl"}},
      {R"(<a href="x%2Edctl">)", {}},
      {R"(<a class="f" href="x.dctl">)", {}},
      {R"(<a href = "x.dctl"><a href='y.dctl'><a href=z.dctl><ahref="w.dctl">)", {}},
      {R"(<a href="x.dctl.txt">)", {"x.dctl"}},
      {R"(<a href="x.dctlx">)", {"x.dctl"}},
      {R"(<a href="x.dctle">)", {"x.dctle"}},
      {R"(<a href="a.dctle.dctl">)", {"a.dctle.dctl"}},
      {R"(<a href=".dctl"><a href="notes.txt"><a href="">)", {}},
      {"<a href=\"line\nbreak.dctl\">", {"line\nbreak.dctl"}},
      {R"(<a href="open.dctl)", {"open.dctl"}},  // no closing quote: the value runs to the end
      {R"(<a href="a.dctl"><a href="a.dctl">)", {"a.dctl"}},
      {"", {}},
      {"<html><body>404 Not Found</body></html>", {}},
      // Bytes that are not UTF-8 match nothing, and no match runs across them.
      {"\xFF<a href=\"after.dctl\">\xFE", {"after.dctl"}},
      {"\xE2\x82<a href=\"t.dctl\">\xED\xA0\x80<a href=\"u.dctl\">", {"t.dctl", "u.dctl"}},
      {"<a href=\"x\xFFy.dctl\">", {}},
      {"<a href=\"a.dctl\xC3.dctl\">", {"a.dctl"}},
      {"<a\xFF href=\"x.dctl\">", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    // Every page must scan without error, including pages where no link is found.
    auto names = scan_dctl_links(c.page);
    ASSERT_TRUE(names.has_value()) << names.error();
    EXPECT_EQ(*names, c.names);
  }
}

}  // namespace
}  // namespace ambrook
