// A program of the build run as a person at a pipe runs it: started with its standard input a
// pipe the test types into line by line, at moments the test chooses, while what it prints is
// collected as it comes. For the cases of a person typing on the real clock (the app's end at a
// moment of its work); ProgramRun.h runs a program on an input given whole.
//
// The child gets the test's environment with the given variables set over it, and the working
// folder given (the test's own when empty).
// Thread contract: the test's thread; a reader thread of its own collects the outputs.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/ProgramRun.h"

namespace test {

class ProgramSession final {
 public:
  struct Start {
    std::string path;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> environment;  // set over the test's
    std::string workingFolder;                                     // the test's when empty
  };

  // Starts the program; started() says whether it did (result().err why not).
  explicit ProgramSession(const Start& start);
  // Kills a child still running and waits for it.
  ~ProgramSession();
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  bool started() const { return pid_ > 0; }
  // Types the text (a line ends with "\n"); false once the input is closed or the child ended.
  bool type(const std::string& text);
  // Ends the input, as the end of a piped script does.
  void closeInput();
  // Sends the signal to the child; false when it has ended.
  bool sendSignal(int number);
  // What the program printed on its standard output so far.
  std::string outputSoFar() const;
  // Closes the input, waits for the child to end (killing it after `timeLimitSeconds`) and
  // collects what it printed.
  ProgramResult finish(double timeLimitSeconds);
  // Waits for the child to end by itself with its input left open (a signal's end must not race
  // the end of input), killing it after `timeLimitSeconds`, and collects what it printed.
  ProgramResult awaitEnd(double timeLimitSeconds);

 private:
  void read();
  ProgramResult wait(double timeLimitSeconds);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  std::thread reader_;
  mutable std::mutex mutex_;
  ProgramResult result_;  // out and err guarded by mutex_ while the reader runs
  bool finished_ = false;
};

}  // namespace test
