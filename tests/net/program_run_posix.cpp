/*
 * Runs a program with posix_spawnp, standard output sent into a pipe and the environment copied
 * without proxy variables. The parent reads the pipe until end of file and then reaps the child
 * with waitpid. A spawn failure is reported only after the pipe is drained and closed.
 */
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "program_run.h"
#include "sys/platform.h"

extern char** environ;

namespace ambrook::testing {
namespace {

// Only the name before the first '=' is lowercased and checked, so HTTPS_PROXY=x matches; an entry
// without '=' is checked whole.
bool is_proxy_variable(std::string_view variable) {
  std::string name(variable.substr(0, variable.find('=')));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.ends_with("_proxy");
}

// Frees the spawn actions on every return, including the error returns after the pipe is made.
struct FileActions {
  FileActions() { posix_spawn_file_actions_init(&actions); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
  posix_spawn_file_actions_t actions;
};

}  // namespace

std::expected<ProgramRun, std::string> run_program(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments) {
  int out[2];
  if (::pipe(out) != 0) return std::unexpected(sys::error_text(errno));
  FileActions files;
  // In the child, stdout becomes the pipe's write end; then both original descriptors are closed
  // so that stdout is its only writer.
  posix_spawn_file_actions_adddup2(&files.actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&files.actions, out[0]);
  posix_spawn_file_actions_addclose(&files.actions, out[1]);

  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> environment;
  for (char** variable = environ; *variable; ++variable) {
    if (!is_proxy_variable(*variable)) environment.push_back(*variable);
  }
  environment.push_back(nullptr);

  pid_t child = 0;
  int spawned = ::posix_spawnp(&child, program.c_str(), &files.actions, nullptr, argv.data(),
                               environment.data());
  ::close(out[1]);
  ProgramRun run;
  char buffer[4096];
  for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  // posix_spawnp returns the error number instead of setting errno.
  if (spawned != 0) return std::unexpected(sys::error_text(spawned));

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(sys::error_text(errno));
  }
  // A program killed by signal 9 gives 137.
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::filesystem::path invoke_probe() { return AMBROOK_INVOKE; }

}  // namespace ambrook::testing
