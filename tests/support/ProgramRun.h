// Runs a program of the build as a child process and collects what it printed.
//
// The child gets the test's environment with the given variables set over it, its standard
// input from a text (through a file), and its standard output and error captured separately.
// A child that runs longer than the time limit is killed (and the result says so).
// Thread contract: any thread; one call runs one child to its end.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/Patience.h"

namespace test {

struct ProgramResult {
  int exitCode = -1;  // -1 when the child did not exit normally
  int signal = 0;     // the signal that ended the child; 0 when it exited
  bool timedOut = false;
  std::string out;
  std::string err;
};

struct ProgramRun {
  std::string path;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> environment;  // set over the test's
  std::string input;                                             // its standard input
  double timeLimitSeconds = kProgramRunSeconds;
};

ProgramResult runProgram(const ProgramRun& run);

// The test's environment with `overrides` set over it, as "NAME=value" texts.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& overrides);
// The texts as a null-ended array of pointers into them, for exec and spawn.
std::vector<char*> pointersTo(std::vector<std::string>& texts);

// `text` as one word of a shell command: in single quotes, a single quote in it written '\''.
inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace test
