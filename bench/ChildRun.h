// A program run to its end by a benchmark, measured from outside: wall time, CPU time (user and
// system, from wait4), peak memory, and how it ended. Its input is /dev/null, its standard error
// /dev/null, its output a file or /dev/null; it is killed once past its time limit.
// Also the process's own CPU time and written bytes, for work timed in this process, and the
// machine's load average.
// Thread contract: any thread; a run blocks the caller until the program has ended.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

// The machine's load average over one, five and fifteen minutes ("0.52 1.10 2.05"): the figures
// of a shared machine move with it.
inline std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// User and system seconds of a resource usage.
inline double cpuSecondsOf(const rusage& usage) {
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds used so far by this process (every thread), or (RUSAGE_CHILDREN) by its children
// that have ended.
inline double cpuSeconds(int who = RUSAGE_SELF) {
  rusage usage{};
  getrusage(who, &usage);
  return cpuSecondsOf(usage);
}

// The bytes this process has handed to write calls so far (/proc/self/io, "wchar").
inline uint64_t bytesWritten() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "wchar:") return value;
  }
  return 0;
}

struct ChildRun {
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMegabytes = 0;
  int status = 0;  // as wait4 gives it
  bool killed = false;

  bool exitedWell() const { return !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

struct ChildSpec {
  std::vector<std::string> args;  // the program's path first
  std::string outPath = "/dev/null";
  std::map<std::string, std::string> environment;  // set over this process's
  double timeLimitSeconds = 120;
};

// Runs the program to its end (killed past the limit). Throws when it cannot start.
inline ChildRun runChild(const ChildSpec& spec) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, spec.outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = spec.args;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string text = *variable;
    if (!spec.environment.contains(text.substr(0, text.find('=')))) variables.push_back(text);
  }
  for (const auto& [name, value] : spec.environment) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + spec.args.at(0));
  ChildRun run;
  rusage usage{};
  for (;;) {
    const pid_t ended = wait4(pid, &run.status, WNOHANG, &usage);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    if (!run.killed && elapsed() > spec.timeLimitSeconds) {
      kill(pid, SIGKILL);
      run.killed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.seconds = elapsed();
  run.cpuSeconds = cpuSecondsOf(usage);
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes
  return run;
}

// Runs `work` in a forked child and waits for it: what the work holds (a large guide's build)
// stays out of this process, whose memory a child it spawns later would count as its own peak
// (wait4). True when the work ended without an exception (its message goes to standard error
// after `who`).
inline bool inChildProcess(const char* who, const std::function<void()>& work) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    int status = 0;
    try {
      work();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", who, error.what());
      status = 1;
    }
    std::fflush(nullptr);
    _exit(status);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The median of one figure over repeated runs (the upper middle of an even count).
template <typename Run, typename Value>
Value medianOf(const std::vector<Run>& runs, Value Run::*figure) {
  std::vector<Value> values;
  for (const Run& run : runs) values.push_back(run.*figure);
  if (values.empty()) return Value{};
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace bench
