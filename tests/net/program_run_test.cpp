// Starting a program from a test: arguments arrive as they stand, the output and the exit
// status come back.
#include "program_run.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "sys/windows_text.h"
#endif

namespace ambrook::testing {
namespace {

TEST(QuoteWindowsArgument, QuotesWhatTheCommandLineWouldSplitOrChange) {
  struct Case {
    std::string argument, quoted;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {R"(C:\a\b\)", R"(C:\a\b\)"},  // backslashes alone stand as they are
      {"", R"("")"},
      {"two words", R"("two words")"},
      {"tab\there", "\"tab\there\""},
      {"line\nbreak", "\"line\nbreak\""},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"({"url":"x"})", R"("{\"url\":\"x\"}")"},
      {R"(a\"b)", R"("a\\\"b")"},
      {R"(a b\)", R"("a b\\")"},
      {R"(a b\\)", R"("a b\\\\")"},
      {R"(a\\b c)", R"("a\\b c")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(quote_windows_argument(c.argument), c.quoted);
#ifdef _WIN32
    // The system's own reading of a command line gives the argument back.
    std::wstring line = L"program " + sys::to_wide(c.quoted);
    int count = 0;
    wchar_t** words = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(count, 2);
    if (count == 2) {
      EXPECT_EQ(sys::to_utf8(words[1]), c.argument);
    }
    LocalFree(words);
#endif
  }
}

// The probe's refusal of an ftp URL names the URL, so it shows the argument as the program
// read it.
TEST(RunProgram, PassesEachArgumentAsItStands) {
  for (std::string url :
       {"ftp://x", "ftp://a b", R"(ftp://"q" \"\\)", R"(ftp://end\)", "ftp://\t"}) {
    SCOPED_TRACE(url);
    auto run = run_program(invoke_probe(),
                           {"plugin:opener|open_url", nlohmann::json{{"url", url}}.dump()});
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->exit_code, 0);
    EXPECT_EQ(nlohmann::json::parse(run->output),
              nlohmann::json({{"err", "Not allowed to open url " + url}}));
  }
}

TEST(RunProgram, GivesTheExitStatusOrTheFailureToStart) {
  auto usage = run_program(invoke_probe(), {});
  ASSERT_TRUE(usage) << usage.error();
  EXPECT_EQ(usage->exit_code, 2);
  EXPECT_EQ(usage->output, "");

  EXPECT_FALSE(run_program(invoke_probe().parent_path() / "no-such-program", {}));
}

}  // namespace
}  // namespace ambrook::testing
