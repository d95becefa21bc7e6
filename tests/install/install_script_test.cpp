/*
 * Checks the install scripts in two ways: their exact text for Windows batch and POSIX shell, and
 * what they do when run on real folders. Each script copies the new bundle into a staging folder
 * beside the installed one, moves the installed bundle to the previous name, then moves staging
 * in. If that last move fails, it moves the previous bundle back. Each failure point ends with its
 * own exit status constant, and on Linux an mv script found first on PATH makes chosen moves fail.
 * The last test checks that install_script and install_script_name pick the text and file name by
 * path separator.
 */
#include "install/install_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scratch_folder.h"
#ifdef _WIN32
#include "sys/platform.h"
#include "windows_files.h"
#else
#include <sys/wait.h>

#include <cstdlib>
#endif

namespace ambrook {
namespace {

namespace fs = std::filesystem;

using testing::put_file;
using testing::ScratchFolder;
using testing::tree_of;
using Tree = std::map<std::string, std::string>;

// Fields in order: OFX folder, destination, source, staging, previous; for an OFX folder "C:\\OFX"
// the destination is "C:\\OFX\\Vornix.ofx.bundle", and the other two append their suffix to it.
InstallScriptPaths windows_paths(const std::string& ofx, const std::string& source) {
  const std::string destination = ofx + "\\Vornix.ofx.bundle";
  return {ofx, destination, source, destination + ".ambrook-staging",
          destination + ".ambrook-previous"};
}

TEST(WindowsInstallScript, SwapsTheBundleInLineFeedEndedLines) {
  const std::string ofx = "\"C:\\Program Files\\Common Files\\OFX\\Plugins\"";
  const std::string dst = "\"C:\\Program Files\\Common Files\\OFX\\Plugins\\Vornix.ofx.bundle\"";
  const std::string staging =
      "\"C:\\Program Files\\Common Files\\OFX\\Plugins\\Vornix.ofx.bundle.ambrook-staging\"";
  const std::string replaced =
      "\"C:\\Program Files\\Common Files\\OFX\\Plugins\\Vornix.ofx.bundle.ambrook-previous\"";
  // The batch file exits 10 when the folder cannot be made, a leftover previous bundle cannot be
  // restored, staging cannot be cleared, or the copy fails; 11 when the previous bundle cannot be
  // removed or the installed one cannot be renamed aside; 12 when staging cannot be renamed in but
  // the old bundle was put back; and 13 when the old bundle cannot be put back either.
  const std::string script =
      windows_install_script(windows_paths("C:\\Program Files\\Common Files\\OFX\\Plugins",
                                           "C:\\Temp\\ambrook-ofx-install\\Vornix.ofx.bundle"));
  // Pins the whole text, with each line ended by a lone line feed, to 2700 bytes.
  EXPECT_EQ(script.size(), 2700u);
  // One line of the file a line.
  // clang-format off
  EXPECT_EQ(
      script,
      "@echo off\n"
      "if not exist " + ofx + " mkdir " + ofx + "\n"
      "if not exist " + ofx + " exit /b 10\n"
      "if not exist " + dst + " if exist " + replaced + " ren " + replaced + " \"Vornix.ofx.bundle\"\n"
      "if not exist " + dst + " if exist " + replaced + " exit /b 10\n"
      "if exist " + staging + " rmdir /s /q " + staging + "\n"
      "if exist " + staging + " exit /b 10\n"
      "xcopy /e /i /h /y \"%~dp0Vornix.ofx.bundle\" " + staging + "\n"
      "if errorlevel 1 goto not_copied\n"
      "if exist " + replaced + " rmdir /s /q " + replaced + "\n"
      "if exist " + replaced + " goto in_use\n"
      "if exist " + dst + " ren " + dst + " \"Vornix.ofx.bundle.ambrook-previous\"\n"
      "if exist " + dst + " goto in_use\n"
      "ren " + staging + " \"Vornix.ofx.bundle\"\n"
      "if not exist " + dst + " goto move_back\n"
      "if exist " + replaced + " rmdir /s /q " + replaced + "\n"
      "exit /b 0\n"
      ":not_copied\n"
      "if exist " + staging + " rmdir /s /q " + staging + "\n"
      "exit /b 10\n"
      ":in_use\n"
      "rmdir /s /q " + staging + "\n"
      "exit /b 11\n"
      ":move_back\n"
      "if not exist " + replaced + " goto moved_back\n"
      "ren " + replaced + " \"Vornix.ofx.bundle\"\n"
      "if not exist " + dst + " exit /b 13\n"
      ":moved_back\n"
      "rmdir /s /q " + staging + "\n"
      "exit /b 12\n");
  // clang-format on
}

// The user's temporary folder never reaches the file: no code page can garble
// it, and a "%" in it cannot name a variable.
TEST(WindowsInstallScript, KeepsTheUsersFolderOutOfTheFile) {
  // The source path holds a user folder name and "%" signs, yet the file copies from %~dp0, the
  // batch file's own folder. Only the OFX folder is written out, with each "%" doubled so that
  // cmd.exe reads a literal percent sign.
  const std::string script = windows_install_script(
      windows_paths("C:\\OFX 100%", "C:\\Users\\Jos\xC3\xA9\\100%\\%TEMP%\\Vornix.ofx.bundle"));
  EXPECT_THAT(script, ::testing::HasSubstr("xcopy /e /i /h /y \"%~dp0Vornix.ofx.bundle\" \"C:\\OFX "
                                           "100%%\\Vornix.ofx.bundle.ambrook-staging\"\n"));
  EXPECT_THAT(script,
              ::testing::HasSubstr("if not exist \"C:\\OFX 100%%\" mkdir \"C:\\OFX 100%%\""));
  // "Jos" occurs only in the source path, so its absence shows that the source never reaches the
  // text.
  EXPECT_EQ(script.find("Jos"), std::string::npos);
  EXPECT_EQ(script.find("100%\\"), std::string::npos) << "every % of the OFX folder is doubled";
}

// Every path is single-quoted. The script takes an flock on descriptor 9 if that descriptor is
// already open, and otherwise opens the OFX folder on it; if the lock is held, it exits 14. It
// puts back a real previous folder when no bundle is installed. Staging is synced before the swap,
// and the folder is synced after it. Unlike the batch file, the source path appears in the cp
// line.
TEST(PosixInstallScriptText, SwapsTheBundleInShellLines) {
  const std::string ofx = "'/usr/OFX/Plugins'";
  const std::string dst = "'/usr/OFX/Plugins/Vornix.ofx.bundle'";
  const std::string staging = "'/usr/OFX/Plugins/Vornix.ofx.bundle.ambrook-staging'";
  const std::string replaced = "'/usr/OFX/Plugins/Vornix.ofx.bundle.ambrook-previous'";
  const std::string script =
      posix_install_script({"/usr/OFX/Plugins", "/usr/OFX/Plugins/Vornix.ofx.bundle",
                            "/home/jo/tmp/ambrook-ofx-install/Vornix.ofx.bundle",
                            "/usr/OFX/Plugins/Vornix.ofx.bundle.ambrook-staging",
                            "/usr/OFX/Plugins/Vornix.ofx.bundle.ambrook-previous"});
  // The shell script's exact length in bytes.
  EXPECT_EQ(script.size(), 1869u);
  // One line of the file a line.
  // clang-format off
  EXPECT_EQ(
      script,
      "mkdir -p -- " + ofx + " || exit 10\n"
      "if ! flock -n 9 2>/dev/null; then\n"
      "  exec 9< " + ofx + "\n"
      "  flock -n 9 || exit 14\n"
      "fi\n"
      "if [ ! -e " + dst + " ] && [ ! -L " + dst + " ] && [ -d " + replaced + " ] && [ ! -L " + replaced + " ]; then\n"
      "  mv -T -- " + replaced + " " + dst + " || exit 10\n"
      "fi\n"
      "rm -rf -- " + staging + " || exit 10\n"
      "cp -R -T -- '/home/jo/tmp/ambrook-ofx-install/Vornix.ofx.bundle' " + staging + " || { rm -rf -- " + staging + "; exit 10; }\n"
      "sync -f -- " + staging + " || { rm -rf -- " + staging + "; exit 10; }\n"
      "rm -rf -- " + replaced + " || { rm -rf -- " + staging + "; exit 11; }\n"
      "if [ -e " + dst + " ] || [ -L " + dst + " ]; then\n"
      "  mv -T -- " + dst + " " + replaced + " || { rm -rf -- " + staging + "; exit 11; }\n"
      "fi\n"
      "if ! mv -T -- " + staging + " " + dst + "; then\n"
      "  if [ -e " + replaced + " ] || [ -L " + replaced + " ]; then\n"
      "    mv -T -- " + replaced + " " + dst + " || exit 13\n"
      "  fi\n"
      "  rm -rf -- " + staging + "\n"
      "  exit 12\n"
      "fi\n"
      "sync -- " + ofx + "\n"
      "rm -rf -- " + replaced + "\n"
      "exit 0\n");
  // clang-format on
}

// The script run as the elevated run starts it: by /bin/sh on Linux, by cmd.exe from the folder
// of the unpacked bundle on Windows, on folders whose names hold the script language's special
// characters. On Linux a stand-in "mv" found first on PATH fails the moves a case names, as a
// file system would; cmd.exe moves with a command of its own, for which nothing stands in.
class InstallScriptRun : public ::testing::Test {
 protected:
#ifdef _WIN32
  // Runs the batch file; its exit code.
  long run() {
    // The batch file must sit beside the unpacked bundle, because it copies from %~dp0.
    const fs::path script = source.parent_path() / "install_ofx.bat";
    put_file(script,
             windows_install_script({*sys::path_to_utf8(ofx), *sys::path_to_utf8(destination),
                                     *sys::path_to_utf8(source), *sys::path_to_utf8(staging),
                                     *sys::path_to_utf8(replaced)}));
    return test::run_batch_file(script);
  }

  ScratchFolder scratch;
  // The OFX folder name holds cmd.exe's special characters & ( ) ^ % and !, which the script must
  // keep literal.
  const fs::path ofx = scratch / "OFX & (x) ^ 100% !a!" / "Plugins";
  // Wine's cmd.exe loses a "%" of the batch file's own folder (install_windows_test.cpp).
  const fs::path source = scratch / "temp (x) & ^ !a!" / "Vornix.ofx.bundle";
#else
  InstallScriptRun() {
    // With "mv -T -- FROM TO", $3 is FROM: a move out of staging fails under FAIL_MOVE_IN, a move
    // out of the previous folder fails under FAIL_MOVE_BACK, and any other move fails under
    // FAIL_MOVE_ASIDE; otherwise the real /bin/mv runs.
    put_file(bin / "mv",
             "#!/bin/sh\n"
             "# mv -T -- FROM TO\n"
             "case \"$3\" in *.ambrook-staging) [ -z \"$FAIL_MOVE_IN\" ] || exit 1 ;;\n"
             "  *.ambrook-previous) [ -z \"$FAIL_MOVE_BACK\" ] || exit 1 ;;\n"
             "  *) [ -z \"$FAIL_MOVE_ASIDE\" ] || exit 1 ;; esac\n"
             "exec /bin/mv \"$@\"\n");
    fs::permissions(bin / "mv", fs::perms::owner_all);
  }

  // Runs the script with the named moves failing; its exit status.
  int run(const std::string& failing_moves = "") {
    const fs::path script = scratch / "install.sh";
    put_file(script, posix_install_script({ofx.string(), destination.string(), source.string(),
                                           staging.string(), replaced.string()}));
    // A prefix such as "FAIL_MOVE_IN=1" sets the variable for this one command; the bin folder is
    // put before the inherited PATH so that its mv is found first.
    const std::string command = failing_moves + " PATH='" + bin.path().string() +
                                "':\"$PATH\" /bin/sh '" + script.string() + "' 2>/dev/null";
    int status = std::system(command.c_str());
    // std::system returns a wait status; a run that did not exit normally gives -1, which no case
    // expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  ScratchFolder scratch, bin;
  // The name holds a quote, $HOME, backticks, double quotes, a backslash, "*" and a newline, so
  // every path in the script must be quoted for the shell to take it whole.
  const std::string odd = "it's $HOME `id` \"q\" \\ *\nline";
  const fs::path ofx = scratch / (odd + " OFX") / "Plugins";
  const fs::path source = scratch / (odd + " temp") / "Vornix.ofx.bundle";
#endif
  // These initializers read ofx, which is declared above them on both platforms.
  const fs::path destination = ofx / "Vornix.ofx.bundle";
  const fs::path staging = ofx / "Vornix.ofx.bundle.ambrook-staging";
  const fs::path replaced = ofx / "Vornix.ofx.bundle.ambrook-previous";
};

TEST_F(InstallScriptRun, ReplacesTheBundleOrLeavesItAsItWas) {
  const Tree old_bundle{{"Vornix.ofx.bundle/", ""},
                        {"Vornix.ofx.bundle/Contents/", ""},
                        {"Vornix.ofx.bundle/Contents/old.txt", "old"}};
  const Tree new_bundle{{"Vornix.ofx.bundle/", ""},
                        {"Vornix.ofx.bundle/Contents/", ""},
                        {"Vornix.ofx.bundle/Contents/version.txt", "2.0"}};
  struct Case {
    const char* what;
    bool installed_before;
    bool leftovers;  // of an earlier install, beside the installed bundle
    std::string failing_moves;
    bool lose_source;
    int status;
    Tree ofx_after;
  };
  // With leftovers, the old staging file and the 0.9 previous bundle must both be gone afterwards.
  // When the source is missing, the copy fails and the old bundle stays. In the last row, the
  // installed bundle was moved aside but neither move back succeeds, so both folders remain under
  // their temporary names.
  const Case cases[] = {
      {"replacing", true, false, "", false, 0, new_bundle},
      {"a first install", false, false, "", false, 0, new_bundle},
      {"replacing beside leftovers", true, true, "", false, 0, new_bundle},
      {"the new bundle missing", true, false, "", true, kScriptNotCopied, old_bundle},
#ifndef _WIN32
      {"the installed bundle cannot be moved aside", true, false, "FAIL_MOVE_ASIDE=1", false,
       kScriptInUse, old_bundle},
      {"the new bundle cannot be moved in", true, false, "FAIL_MOVE_IN=1", false, kScriptMovedBack,
       old_bundle},
      // Neither bundle installed: both stay where the failed moves left them.
      {"nor the earlier one back",
       true,
       false,
       "FAIL_MOVE_IN=1 FAIL_MOVE_BACK=1",
       false,
       kScriptNotMovedBack,
       {{"Vornix.ofx.bundle.ambrook-previous/", ""},
        {"Vornix.ofx.bundle.ambrook-previous/Contents/", ""},
        {"Vornix.ofx.bundle.ambrook-previous/Contents/old.txt", "old"},
        {"Vornix.ofx.bundle.ambrook-staging/", ""},
        {"Vornix.ofx.bundle.ambrook-staging/Contents/", ""},
        {"Vornix.ofx.bundle.ambrook-staging/Contents/version.txt", "2.0"}}},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with no OFX folder and no source, so earlier cases leave nothing behind.
    fs::remove_all(ofx);
    fs::remove_all(source);
    if (c.installed_before) put_file(destination / "Contents" / "old.txt", "old");
    if (c.leftovers) {
      put_file(staging / "partial", "cut");
      put_file(replaced / "Contents" / "version.txt", "0.9");
    }
    if (!c.lose_source) put_file(source / "Contents" / "version.txt", "2.0");

#ifdef _WIN32
    EXPECT_EQ(run(), c.status);
#else
    EXPECT_EQ(run(c.failing_moves), c.status);
#endif
    EXPECT_EQ(tree_of(ofx), c.ofx_after);
  }
#ifndef _WIN32
  // No folder literally named "$HOME" may appear in scratch from the odd name being expanded
  // rather than taken as written.
  EXPECT_EQ(tree_of(scratch / "$HOME"), Tree{});
#endif
}

TEST_F(InstallScriptRun, EndsWithAFailingStatusWhenTheOfxFolderCannotBeMade) {
  // A file where the OFX folder's parent should be makes folder creation fail on both platforms,
  // which must end as kScriptNotCopied with the file untouched.
  put_file(ofx.parent_path(), "a file in the way");
  put_file(source / "Contents" / "version.txt", "2.0");
  EXPECT_EQ(run(), kScriptNotCopied);
  EXPECT_EQ(testing::file_content(ofx.parent_path()), "a file in the way");
}

TEST(InstallScript, IsChosenByThePlatformsPathSeparator) {
  const InstallScriptPaths paths{"/ofx", "/ofx/Vornix.ofx.bundle", "/work-folder/Vornix.ofx.bundle",
                                 "/ofx/Vornix.ofx.bundle.ambrook-staging",
                                 "/ofx/Vornix.ofx.bundle.ambrook-previous"};
  struct Case {
    char separator;
    std::string_view name;
    std::string text;
  };
  const Case cases[] = {
      {'\\', "install_ofx.bat", windows_install_script(paths)},
      {'/', "install_ofx.sh", posix_install_script(paths)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.separator);
    // A '\\' separator selects install_ofx.bat and the batch text; a '/' separator selects
    // install_ofx.sh and the shell text.
    EXPECT_EQ(install_script_name(c.separator), c.name);
    EXPECT_EQ(install_script(paths, c.separator), c.text);
  }
}

}  // namespace
}  // namespace ambrook
