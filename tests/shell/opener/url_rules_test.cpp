/*
 * Checks url_allowed against a command scope and a global scope given together, and checks the
 * wording of url_refusal_text. A deny rule in either scope overrides a matching allow. A rule that
 * names a program matches only a request for that same program, and a rule without one matches
 * only a request that names none.
 */
#include "shell/opener/url_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ambrook {
namespace {

TEST(UrlRules, DenyComesFirstAndTheProgramMustMatch) {
  ComponentScope global;
  global.allow = {{{"url", "https://*"}},
                  {{"url", "file:///*"}, {"with", "viewer"}},
                  "https://*",
                  {{"url", 7}}};
  global.deny = {{{"url", "https://blocked.example/*"}}};
  ComponentScope command;
  command.allow = {{{"url", "tel:*"}}};
  command.deny = {{{"url", "https://also-blocked.example/*"}}};
  // Command scope first, global second; the cases show allows and denies from both scopes are
  // honoured, such as tel from the command and the blocked host from the global deny.
  const std::vector<ComponentScope> scopes = {command, global};

  struct Case {
    std::string url;
    std::optional<std::string> program;
    bool allowed;
  };
  const Case cases[] = {
      {"https://example.org", std::nullopt, true},
      {"tel:1", std::nullopt, true},  // from the command's own scope
      {"https://blocked.example/a", std::nullopt, false},
      {"https://also-blocked.example/a", std::nullopt, false},
      {"https://example.org", "viewer", false},  // no https rule names a program
      {"file:///tmp/a", "viewer", true},
      {"file:///tmp/a", std::nullopt, false},
      {"file:///tmp/a", "other", false},
      {"ftp://example.org", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url + " with " + c.program.value_or("(none)"));
    EXPECT_EQ(url_allowed(scopes, c.url, c.program), c.allowed);
  }
  // With no scopes at all, every URL is refused.
  EXPECT_FALSE(url_allowed({}, "https://example.org", std::nullopt));
}

// A program, when given, is appended to the refusal as "with <program>".
TEST(UrlRules, RefusalNamesTheProgram) {
  EXPECT_EQ(url_refusal_text("ftp://x", std::nullopt), "Not allowed to open url ftp://x");
  EXPECT_EQ(url_refusal_text("https://x", "viewer"),
            "Not allowed to open url https://x with viewer");
}

}  // namespace
}  // namespace ambrook
