#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "scratch_folder.h"
#include "sys/platform.h"
#include "windows_files.h"

namespace ambrook::sys {
namespace {

using test::read_file;
using TestFolder = testing::ScratchFolder;
using test::write_file;

// Batch text for a folder path: "%" doubled, as cmd.exe reads "%%" in a batch file as "%".
std::string batch_text_of(const fs::path& path) {
  std::string text = path_to_utf8(path).value();
  std::string doubled;
  for (char c : text) doubled += c == '%' ? std::string("%%") : std::string(1, c);
  return doubled;
}

TEST(ElevatedScript, RunsTheBatchFromAnyFolderAndGivesItsExitCode) {
  TestFolder out(L"out");
  for (const wchar_t* name :
       {L"plain", L"with space", L"Jos\u00E9", L"50% off", L"Sam & Jo (x) ^"}) {
    TestFolder folder(name);
    for (long exit_code : {0L, 3L}) {
      SCOPED_TRACE(path_to_utf8(folder.path()).value() + ", exit code " +
                   std::to_string(exit_code));
      fs::path batch = folder / L"install_ofx.bat";
      // The lines name only the ASCII folder `out`, so that they read the same in any code page.
      write_file(batch, "@echo off\necho ran>\"" + batch_text_of(out / L"ran.txt") +
                            "\"\nexit /b " + std::to_string(exit_code) + "\n");
      DeleteFileW((out / L"ran.txt").c_str());

      ElevatedRun run = run_elevated_script(batch);
      EXPECT_EQ(run.outcome, ElevatedRun::Outcome::kEnded);
      EXPECT_EQ(run.exit_code, exit_code);
      EXPECT_TRUE(read_file(out / L"ran.txt").starts_with("ran"));
    }
  }
}

// cmd.exe would read "%AMBROOK_ELEVATED_VARIABLE%" in the path as the variable and run the
// script of the folder that it names.
TEST(ElevatedScript, NeverRunsAScriptThatAVariableInThePathNames) {
  TestFolder root;
  SetEnvironmentVariableW(L"AMBROOK_ELEVATED_VARIABLE", L"elsewhere");
  const fs::path out = root / L"ran.txt";
  ASSERT_TRUE(create_folders(root / L"elsewhere").has_value());
  ASSERT_TRUE(create_folders(root / L"%AMBROOK_ELEVATED_VARIABLE%").has_value());
  write_file(root / L"elsewhere" / L"install_ofx.bat",
             "@echo off\necho wrong>\"" + batch_text_of(out) + "\"\n");
  write_file(root / L"%AMBROOK_ELEVATED_VARIABLE%" / L"install_ofx.bat",
             "@echo off\necho right>\"" + batch_text_of(out) + "\"\nexit /b 0\n");

  ElevatedRun run = run_elevated_script(root / L"%AMBROOK_ELEVATED_VARIABLE%" / L"install_ofx.bat");
  SetEnvironmentVariableW(L"AMBROOK_ELEVATED_VARIABLE", nullptr);
  // Where the short form of the path still names the variable, nothing is run at all.
  if (run.outcome == ElevatedRun::Outcome::kNotStarted) {
    EXPECT_EQ(run.exit_code, ERROR_BAD_PATHNAME);
    EXPECT_FALSE(fs::exists(out));
    return;
  }
  EXPECT_EQ(run.outcome, ElevatedRun::Outcome::kEnded);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_TRUE(read_file(out).starts_with("right"));
}

TEST(ElevatedScript, AMissingBatchEndsWithAFailure) {
  TestFolder folder;
  ElevatedRun run = run_elevated_script(folder / L"missing.bat");
  EXPECT_EQ(run.outcome, ElevatedRun::Outcome::kEnded);
  EXPECT_NE(run.exit_code, 0);
}

}  // namespace
}  // namespace ambrook::sys
