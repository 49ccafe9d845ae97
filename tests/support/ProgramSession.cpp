/*
 * Keeps a child process running with all three standard streams on pipes, so a test can type into
 * it, signal it and watch its output while it runs. The constructor spawns the child and starts a
 * reader thread that appends its stdout and stderr to result_ under mutex_. finish or awaitEnd
 * reaps the child with a deadline, joins the reader and returns the collected result. The
 * destructor kills and reaps a child that was not waited for.
 */
#include "support/ProgramSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace test {

// If a pipe cannot be made, the constructor returns with pid_ still -1, so started() is false.
ProgramSession::ProgramSession(const Start& start) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]), close(in[1]);
    return;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(in[0]), close(in[1]), close(out[0]), close(out[1]);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  if (!start.workingFolder.empty())
    posix_spawn_file_actions_addchdir_np(&actions, start.workingFolder.c_str());
  std::vector<std::string> argTexts{start.path};
  argTexts.insert(argTexts.end(), start.args.begin(), start.args.end());
  std::vector<std::string> envTexts = environmentWith(start.environment);
  auto argv = pointersTo(argTexts);
  auto envp = pointersTo(envTexts);
  const int spawned = posix_spawn(&pid_, start.path.c_str(), &actions, ShellSignals().get(),
                                  argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes the child's ends; without closing out[1] and err[1] the reader would never
  // see end of file.
  close(in[0]), close(out[1]), close(err[1]);
  input_ = in[1];
  output_ = out[0];
  errors_ = err[0];
  if (spawned != 0) {
    pid_ = -1;
    result_.err = "cannot start " + start.path + ": " + std::strerror(spawned);
    closeInput();
    close(output_), close(errors_);
    output_ = errors_ = -1;
    return;
  }
  // A child that ended before reading its input must not end the test by SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  // The reader starts last because it uses output_ and errors_, which are set just above.
  reader_ = std::thread([this] { read(); });
}

ProgramSession::~ProgramSession() {
  // finish(60) closes the input, reaps the killed child and joins the reader.
  if (pid_ > 0 && !finished_) {
    kill(pid_, SIGKILL);
    finish(60);
  }
  // The reader may still be joinable if the child was already reaped; when the spawn failed it was
  // never started.
  if (reader_.joinable()) reader_.join();
}

bool ProgramSession::type(const std::string& text) {
  if (input_ < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so the loop continues from `done`; EINTR retries the
    // write.
    const ssize_t n = write(input_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

bool ProgramSession::sendSignal(int number) {
  // finished_ blocks the kill once the child is reaped, because its pid may then belong to another
  // process.
  return pid_ > 0 && !finished_ && kill(pid_, number) == 0;
}

void ProgramSession::closeInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

std::string ProgramSession::outputSoFar() const {
  std::lock_guard lock(mutex_);
  return result_.out;
}

// Runs on the reader thread until both pipes reach end of file or poll fails with something other
// than EINTR; only this thread closes output_ and errors_.
void ProgramSession::read() {
  pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[8192];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        std::lock_guard lock(mutex_);
        (i == 0 ? result_.out : result_.err).append(buffer, size_t(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

ProgramResult ProgramSession::finish(double timeLimitSeconds) {
  // The input is closed first, so a child that reads until end of input can end.
  closeInput();
  return wait(timeLimitSeconds);
}

ProgramResult ProgramSession::awaitEnd(double timeLimitSeconds) {
  // The input stays open until the child has ended, so end of input cannot be what ends it.
  const ProgramResult result = wait(timeLimitSeconds);
  closeInput();
  return result;
}

ProgramResult ProgramSession::wait(double timeLimitSeconds) {
  // This covers a failed start and a second call: the stored result is returned without waiting
  // again.
  if (pid_ <= 0 || finished_) {
    std::lock_guard lock(mutex_);
    return result_;
  }
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(timeLimitSeconds));
  int status = 0;
  bool timedOut = false;
  for (;;) {
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) break;
    if (ended < 0 && errno != EINTR) break;
    // SIGKILL is sent once at the deadline; the loop then keeps polling every 2 ms until the child
    // is reaped.
    if (std::chrono::steady_clock::now() >= deadline && !timedOut) {
      timedOut = true;
      kill(pid_, SIGKILL);
    }
    usleep(2000);
  }
  finished_ = true;
  // Joining the reader before the copy puts all of the child's output into the result.
  if (reader_.joinable()) reader_.join();
  std::lock_guard lock(mutex_);
  result_.timedOut = timedOut;
  if (WIFEXITED(status)) result_.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result_.signal = WTERMSIG(status);
  return result_;
}

}  // namespace test
