// run_elevated_script of the POSIX platform layer, with a stand-in pkexec
// found first on PATH that runs its command as the caller, or answers as pkexec
// does when the prompt is dismissed or nothing can run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "scratch_folder.h"
#include "sys/platform.h"

namespace ambrook {
namespace {

namespace fs = std::filesystem;
using Outcome = sys::ElevatedRun::Outcome;

class ElevatedRunTest : public ::testing::Test {
 protected:
  // SetUp puts the scratch bin folder first on PATH, so the pkexec that fake_pkexec writes there
  // is found before any installed one; the old value is kept for TearDown.
  void SetUp() override {
    const char* path = std::getenv("PATH");
    // An unset PATH is saved as an empty string, so TearDown leaves PATH set but empty rather than
    // unset.
    saved_path_ = path != nullptr ? path : "";
    ::setenv("PATH", (bin_.path().string() + ":" + saved_path_).c_str(), 1);
  }
  void TearDown() override { ::setenv("PATH", saved_path_.c_str(), 1); }

  // Writes a /bin/sh script named pkexec with the given body; owner_all makes it executable, and
  // each call overwrites the one before, so the table test can change its answer row by row.
  void fake_pkexec(const std::string& body) {
    testing::put_file(bin_ / "pkexec", "#!/bin/sh\n" + body + "\n");
    fs::permissions(bin_ / "pkexec", fs::perms::owner_all);
  }
  // The folder is set back to owner-only on every call because RefusesAScriptOthersCanChange
  // loosens it between runs.
  fs::path script(const std::string& text) {
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::owner_all);
    testing::put_file(folder_ / "install_ofx.sh", text);
    return folder_ / "install_ofx.sh";
  }

  testing::ScratchFolder bin_, work_;
  // Relies on declaration order: work_ is constructed before this initializer reads it.
  const fs::path folder_ = work_ / "ambrook-ofx-install";
  std::string saved_path_;
};

// Rows give the pkexec body, the script, and the expected outcome and exit code. "exec \"$@\""
// passes the script's own status through; 126 reads as a dismissed prompt and 127 as nothing run;
// "kill -9 $$" kills the pkexec shell itself, which must still read as kEnded with 128 + 9 = 137.
TEST_F(ElevatedRunTest, TellsHowTheRunWent) {
  struct Case {
    const char* pkexec;
    const char* script;
    Outcome outcome;
    long exit_code;
  };
  const Case cases[] = {
      {"exec \"$@\"", "exit 0", Outcome::kEnded, 0},
      {"exec \"$@\"", "exit 3", Outcome::kEnded, 3},
      {"exit 126", "exit 0", Outcome::kRefusedByUser, 126},
      {"exit 127", "exit 0", Outcome::kNotStarted, 127},
      {"kill -9 $$", "exit 0", Outcome::kEnded, 128 + 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pkexec + std::string(" / ") + c.script);
    fake_pkexec(c.pkexec);
    sys::ElevatedRun run = sys::run_elevated_script(script(c.script));
    EXPECT_EQ(run.outcome, c.outcome);
    EXPECT_EQ(run.exit_code, c.exit_code);
  }
}

TEST_F(ElevatedRunTest, RunsTheScriptWithTheShell) {
  // If the first argument is not /bin/sh, the test fails with status 1 and the marker is never
  // written, so this checks that the script is handed to /bin/sh.
  fake_pkexec("[ \"$1\" = /bin/sh ] && exec \"$@\"");
  const fs::path marker = work_ / "ran";
  sys::ElevatedRun run = sys::run_elevated_script(script("echo ran > '" + marker.string() + "'"));
  EXPECT_EQ(run.outcome, Outcome::kEnded);
  EXPECT_EQ(testing::file_content(marker), "ran\n");
}

// Both a folder that others may write to and a script file that others may write to must be
// refused before anything runs; the marker stays absent through both calls.
TEST_F(ElevatedRunTest, RefusesAScriptOthersCanChange) {
  fake_pkexec("exec \"$@\"");
  const fs::path marker = work_ / "ran";
  const fs::path path = script("echo ran > '" + marker.string() + "'");
  fs::permissions(folder_, fs::perms::all);  // others may replace the script
  EXPECT_EQ(sys::run_elevated_script(path).outcome, Outcome::kNotStarted);
  fs::permissions(folder_, fs::perms::owner_all);
  fs::permissions(path, fs::perms::all);
  EXPECT_EQ(sys::run_elevated_script(path).outcome, Outcome::kNotStarted);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ElevatedRunTest, NoPkexecMeansNotStarted) {
  ::setenv("PATH", bin_.path().c_str(), 1);  // holds no pkexec
  EXPECT_EQ(sys::run_elevated_script(script("exit 0")).outcome, Outcome::kNotStarted);
}

}  // namespace
}  // namespace ambrook
