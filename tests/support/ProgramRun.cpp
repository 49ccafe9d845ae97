/*
 * Runs a program as a child process until it ends and returns what it printed, how it ended, and
 * whether it was killed at its time limit. environmentWith and pointersTo build the null-ended
 * arrays posix_spawn takes, and ShellSignals sets the child's signal state. runProgram feeds
 * standard input from a scratch file, drains both output pipes until they close or the deadline
 * passes, and then reaps the child.
 */
#include "support/ProgramRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

#include "support/TempDir.h"

extern char** environ;

namespace test {

namespace {

// Owns both ends of a pipe.
struct Pipe {
  // Both ends are created close-on-exec, so the child keeps only the copies that dup2 puts on its
  // descriptors 1 and 2.
  int fds[2] = {-1, -1};
  Pipe() {
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  void closeRead() {
    if (fds[0] >= 0) close(fds[0]);
    fds[0] = -1;
  }
  void closeWrite() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
};

}  // namespace

// The test's environment with `overrides` set over it, as "NAME=value" texts.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& overrides) {
  // A map keeps one value per name, so an override replaces an inherited variable (HOME=/x with
  // override HOME=/y gives HOME=/y), the output comes sorted by name, and entries without '=' are
  // dropped.
  std::map<std::string, std::string> variables;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const size_t equals = entry.find('=');
    if (equals != std::string::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  for (const auto& [name, value] : overrides) variables[name] = value;
  std::vector<std::string> out;
  for (const auto& [name, value] : variables) out.push_back(name + "=" + value);
  return out;
}

// The pointers aim into `texts`, so it must outlive the result and must not be resized while the
// result is in use.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// The child starts with every signal at its default action and none blocked, whatever the test
// process ignores or blocks.
ShellSignals::ShellSignals() {
  posix_spawnattr_init(&attributes_);
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes_, &all);
  posix_spawnattr_setsigmask(&attributes_, &none);
  posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

ShellSignals::~ShellSignals() {
  posix_spawnattr_destroy(&attributes_);
}

ProgramResult runProgram(const ProgramRun& run) {
  TempDir scratch;
  const std::string inputPath = scratch.file("input");
  // The input goes through a file, so the parent never writes to the child while it reads the
  // outputs.
  std::ofstream(inputPath, std::ios::binary) << run.input;

  Pipe out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.fds[1], STDERR_FILENO);

  std::vector<std::string> argTexts{run.path};
  argTexts.insert(argTexts.end(), run.args.begin(), run.args.end());
  std::vector<std::string> envTexts = environmentWith(run.environment);
  auto argv = pointersTo(argTexts);
  auto envp = pointersTo(envTexts);
  pid_t pid = -1;
  // The temporary ShellSignals lives until the end of this full expression, which covers the spawn
  // call.
  const int spawned =
      posix_spawn(&pid, run.path.c_str(), &actions, ShellSignals().get(), argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ProgramResult result;
  if (spawned != 0) {
    result.err = "cannot start " + run.path + ": " + std::strerror(spawned);
    return result;
  }
  // The parent drops its write ends, or the reads below would never see end of file.
  out.closeWrite();
  err.closeWrite();

  // Read both outputs as they come, until both end or the time is up.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(run.timeLimitSeconds));
  pollfd fds[2] = {{out.fds[0], POLLIN, 0}, {err.fds[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // Milliseconds are truncated, so less than 1 ms left counts as time up; 2.5 seconds gives a
    // first poll timeout of 2500.
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, int(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up or error is read too, so a read of 0 or a failure closes that stream; poll skips
      // an fd set to -1.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed at the deadline reports SIGKILL in `signal`, and its exitCode stays -1.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace test
