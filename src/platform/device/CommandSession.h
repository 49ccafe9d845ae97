// A session at the device's command line: the screen after launch, then one command a line
// (CommandInterpreter.h), each answered with what happened and the screen.
//
// Two ways to run:
// - runScript: the commands of a script, one after the other on the calling (main) thread,
//   each line echoed as "> LINE" before its answer. Meant for the manual clock: the app only
//   moves on through the commands, so the same script prints the same screens every time.
// - runInteractive: the commands a person types, on the real clock. The main run loop runs all
//   the time (timers and animations go on between commands); a reader thread takes each line
//   and hands it to the main loop, reading the next only when its answer is printed. At a
//   terminal the session opens with a line saying how to go on (kGreeting), and a prompt,
//   "\n> ", is printed before each line is read; without one (input from
//   a pipe or a file) each line is echoed as "> LINE" before its answer. Either way the output
//   reads as the script mode's.
// Both end at "quit", at the end of the input, or once requestEnd() is called (any thread: a
// signal's): the command under way stops waiting and ends, and no further line is read. The
// answers are blocks separated by blank lines:
// the outcome's line (when there is one), then the screen (ScreenDump.h), then, when work the
// screen waits for is still under way, the line that says what is still coming (AnswerRule.h).
// Ownership: the session borrows the streams; they must outlive the run.
// Thread contract: run on the main thread; runInteractive starts and joins its reader thread.
#pragma once

#include <functional>
#include <iosfwd>
#include <mutex>
#include <string>

#include "platform/device/CommandInterpreter.h"
#include "platform/device/LineSource.h"

namespace platform {

class CommandSession final {
 public:
  // See CommandInterpreter for `background`.
  explicit CommandSession(BackgroundWork background = {});

  // The first line a person at a terminal reads.
  static constexpr const char* kGreeting =
      "The phone is on: type a command after each \"> \" (help lists the commands, quit leaves).";

  // Lets the launched app settle and prints its screen; at a terminal kGreeting comes first.
  void start(std::ostream& out, bool atTerminal = false);
  // Runs the script's commands; returns how many failed (refused or not commands).
  int runScript(std::istream& in, std::ostream& out);
  // Runs the typed commands until quit, the end of the input or requestEnd().
  void runInteractive(std::istream& in, std::ostream& out, bool prompt);
  void runInteractive(LineSource& in, std::ostream& out, bool prompt);
  // Ends the session as quit does (see above). Any thread.
  void requestEnd();

  // Performs one line and prints its answer: a blank line first when `separate`, then the line
  // as "> LINE" when `echo`. Returns false when the session should end (quit).
  bool handleLine(const std::string& line, std::ostream& out, bool echo, bool separate);

  const CommandInterpreter& interpreter() const { return interpreter_; }

 private:
  CommandInterpreter interpreter_;
  std::mutex readingMutex_;
  LineSource* reading_ = nullptr;  // guarded by readingMutex_: the typed input being read
};

}  // namespace platform
