#pragma once

// Starting a program from a test and capturing what it prints: one function
// for both platforms (program_run_posix.cpp, program_run_windows.cpp).

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ambrook::testing {

struct ProgramRun {
  int exit_code = -1;  // the exit status; 128 + the signal's number for a killed POSIX program
  std::string output;  // everything the program wrote to its standard output
};

// Runs the program with the arguments, each one argument of the program as it
// stands, and waits for it to end. Its standard output goes into a pipe, its
// standard error is the caller's. The environment is the caller's without the
// proxy variables (names ending in "_proxy", in any case), so that the HTTP
// client reaches loopback servers directly. A program given by a bare name is
// looked up on the PATH. Fails with the system's error text when the program
// cannot be started.
std::expected<ProgramRun, std::string> run_program(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments);

// The probe ambrook-invoke. On Windows the ambrook-invoke.exe beside the
// running test executable, since the build's path is one of the build machine.
std::filesystem::path invoke_probe();

// One argument in the form that CommandLineToArgvW and the C runtime's
// command line parsing read back as it stands: unchanged when it holds no
// space, tab, line break or double quote and is not empty; else in double
// quotes, each quote and the backslashes before a quote or the closing one
// escaped with a backslash.
std::string quote_windows_argument(std::string_view argument);

}  // namespace ambrook::testing
