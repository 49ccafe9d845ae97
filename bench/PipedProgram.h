// A program run as a person's terminal runs it: its standard input and output are pipes, what it
// prints is read as it comes, each piece stamped with the moment it arrived (the real clock).
// The benchmark writes a line, then waits for a text to appear in the output (or for the output
// to fall quiet after an answer) and learns when the piece that completed it arrived.
// Thread contract: the benchmark's thread writes and waits; a reader thread of the object reads.
// Ownership: the child is killed (if still running) and reaped when the object goes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace bench {

class PipedProgram final {
 public:
  using Clock = std::chrono::steady_clock;

  // Where a text was found: the moment the piece that completed it arrived, and the offset just
  // after it in the output.
  struct Found {
    Clock::time_point at;
    size_t end = 0;
  };

  // Starts `args` (the program first, looked up in PATH when it has no "/") with the variables
  // set over this process's environment; its standard error goes to `errorFile` ("" discards it).
  // `started` is the moment just before the child was made.
  PipedProgram(std::vector<std::string> args,
               const std::vector<std::pair<std::string, std::string>>& environment,
               const std::string& errorFile = "") {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO,
                                     errorFile.empty() ? "/dev/null" : errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = environmentWith(environment);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    started_ = Clock::now();
    const int spawned = posix_spawnp(&pid_, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    if (spawned != 0) {
      close(out[0]);
      close(input_);
      throw std::runtime_error("cannot start " + args.front() + ": " + std::strerror(spawned));
    }
    reader_ = std::thread([this, fd = out[0]] { read(fd); });
  }

  ~PipedProgram() {
    closeInput();
    if (!exited_) {
      kill(pid_, SIGKILL);
      waitForExit();
    }
    reader_.join();
  }

  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  Clock::time_point started() const { return started_; }

  // Writes the text (a line ends with "\n") and returns the moment it was written.
  Clock::time_point write(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(input_, text.data() + done, text.size() - done);
      if (n <= 0) throw std::runtime_error("the program no longer reads its input");
      done += static_cast<size_t>(n);
    }
    return Clock::now();
  }

  void closeInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  // Waits until the output from `from` on holds `text`, at most `limit` seconds; nothing when it
  // did not come (the program ended or the limit passed).
  std::optional<Found> waitFor(const std::string& text, size_t from, double limit = 120) {
    std::unique_lock lock(mutex_);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(limit));
    for (;;) {
      const size_t at = output_.find(text, from);
      if (at != std::string::npos) {
        const size_t end = at + text.size();
        // The first piece whose end lies at or after the text's end completed it.
        return Found{arrivals_.lower_bound(end)->second, end};
      }
      if (ended_) return std::nullopt;
      if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) return std::nullopt;
    }
  }

  // Waits until the output has grown past `from` and then no piece has come for `quiet`
  // seconds (at most `limit` seconds in all): the moment the last piece arrived and the
  // output's end; nothing when nothing came (the program ended or the limit passed). For a
  // program that prints a whole answer at once and then waits for its next line.
  std::optional<Found> waitForQuiet(size_t from, double quiet, double limit = 120) {
    std::unique_lock lock(mutex_);
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(limit));
    const auto quietFor =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(quiet));
    for (;;) {
      if (output_.size() > from) {
        const Clock::time_point last = arrivals_.rbegin()->second;
        if (ended_ || Clock::now() >= last + quietFor) return Found{last, output_.size()};
        changed_.wait_until(lock, std::min(last + quietFor, deadline));
      } else if (ended_) {
        return std::nullopt;
      } else {
        changed_.wait_until(lock, deadline);
      }
      if (Clock::now() >= deadline) return std::nullopt;
    }
  }

  // The moment the output reached `end` bytes (the piece that completed them arrived); the
  // output must already hold them.
  Clock::time_point arrivalOf(size_t end) const {
    std::lock_guard lock(mutex_);
    return arrivals_.lower_bound(end)->second;
  }

  // What the program printed so far.
  std::string output() const {
    std::lock_guard lock(mutex_);
    return output_;
  }

  // Waits for the program to end; its exit status (-1 when it did not exit normally).
  int waitForExit() {
    if (!exited_) {
      int status = 0;
      waitpid(pid_, &status, 0);
      exited_ = true;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return status_;
  }

 private:
  static std::vector<std::string> environmentWith(
      const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const size_t equals = entry.find('=');
      if (equals != std::string::npos)
        variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    for (const auto& [name, value] : overrides) variables[name] = value;
    std::vector<std::string> out;
    for (const auto& [name, value] : variables) out.push_back(name + "=" + value);
    return out;
  }

  void read(int fd) {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      const Clock::time_point at = Clock::now();
      std::lock_guard lock(mutex_);
      if (n <= 0) {
        ended_ = true;
        changed_.notify_all();
        break;
      }
      output_.append(buffer, static_cast<size_t>(n));
      arrivals_[output_.size()] = at;
      changed_.notify_all();
    }
    close(fd);
  }

  pid_t pid_ = -1;
  int input_ = -1;
  bool exited_ = false;
  int status_ = -1;
  Clock::time_point started_;
  std::thread reader_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  std::map<size_t, Clock::time_point> arrivals_;  // by the output's size after each piece
  bool ended_ = false;
};

}  // namespace bench
