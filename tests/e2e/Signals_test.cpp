// The signals a terminal sends, as `zarbuto` meets them: Ctrl-C (SIGINT), SIGTERM and SIGHUP end
// the app as `quit` does (its end runs, the session's output is whole, the exit status is the
// shell's 128 + N and one line says which signal), also in the middle of a command that waits;
// a signal inherited as ignored stays ignored. And the programs the tests start get the signals
// a shell gives (nothing ignored, nothing blocked), so that what they do with one is what they
// do for a person.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ContainerDebris.h"
#include "support/ProgramSession.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;

// The standard signals (1 to 31) that a process ignores and those it blocks, as its own
// /proc/self/status says: "ignored 0 blocked 0" for none. (The C library's own real-time signals
// above them are none of a program's business.)
std::string ignoredAndBlocked(const std::string& status) {
  std::istringstream lines(status);
  uint64_t ignored = ~uint64_t{0};
  uint64_t blocked = ~uint64_t{0};
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("SigIgn:")) ignored = std::stoull(line.substr(7), nullptr, 16);
    if (line.starts_with("SigBlk:")) blocked = std::stoull(line.substr(7), nullptr, 16);
  }
  constexpr uint64_t kStandard = 0x7fffffff;
  return "ignored " + std::to_string(ignored & kStandard) + " blocked " +
         std::to_string(blocked & kStandard);
}

class SignalsTest : public test::ZarbutoProgramTest {
 protected:
  // The app at a pipe on the sample guide, its launch screen printed.
  std::unique_ptr<test::ProgramSession> startApp(const std::string& shellPrefix = "") {
    copyInSampleGuide();
    test::ProgramRun run = programRun({"--home", home()});
    test::ProgramSession::Start start{run.path, run.args, run.environment, ""};
    if (!shellPrefix.empty()) {
      start.args.insert(start.args.begin(), {"-c", shellPrefix + " exec \"$0\" \"$@\"", run.path});
      start.path = "/bin/sh";
    }
    auto app = std::make_unique<test::ProgramSession>(start);
    EXPECT_TRUE(app->started());
    EXPECT_TRUE(printed(*app, "screen BuscarViewController"));
    return app;
  }
  static bool printed(const test::ProgramSession& app, const std::string& text) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (app.outputSoFar().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // The next launch comes up on the guide, and leaves no debris.
  void nextLaunchIsWhole() {
    const auto next = runScript("screen\n");
    EXPECT_EQ(next.result.exitCode, 0) << next.result.err;
    EXPECT_THAT(next.launchScreen, HasSubstr("screen BuscarViewController"));
    EXPECT_EQ(test::containerDebris(home()), std::vector<std::string>{});
  }
};

TEST_F(SignalsTest, ProgramsStartWithTheSignalsAShellGives) {
  // This test process ignores SIGPIPE (for its pipes to the programs); they must not.
  const std::string none = "ignored 0 blocked 0";
  test::ProgramRun run;
  run.path = "/bin/cat";
  run.args = {"/proc/self/status"};
  EXPECT_EQ(ignoredAndBlocked(test::runProgram(run).out), none);
  test::ProgramSession session({"/bin/cat", {"/proc/self/status"}, {}, ""});
  EXPECT_EQ(ignoredAndBlocked(session.finish(60).out), none);
}

// Each signal, at rest and in the middle of a `wait` of ten minutes: the app ends as quit ends
// it, at once.
TEST_F(SignalsTest, EachSignalEndsTheAppAsQuitDoes) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool waiting : {false, true}) {
      const std::string name = signal == SIGINT    ? "SIGINT"
                               : signal == SIGTERM ? "SIGTERM"
                                                   : "SIGHUP";
      SCOPED_TRACE(name + (waiting ? " during a wait" : " at rest"));
      std::filesystem::remove_all(home());
      auto app = startApp();
      if (waiting) {
        // The wait's line is read as soon as the screen's answer is out.
        app->type("screen\nwait 600\n");
        ASSERT_TRUE(printed(*app, "> screen\n"));
      }
      ASSERT_TRUE(app->sendSignal(signal));
      // The input stays open: the signal alone ends the app (the end of input would race it).
      const test::ProgramResult run = app->awaitEnd(120);
      EXPECT_FALSE(run.timedOut);
      EXPECT_EQ(run.signal, 0) << run.err;
      EXPECT_EQ(run.exitCode, 128 + signal) << run.err;
      EXPECT_THAT(run.err, EndsWith("ended by " + name + "\n"));
      // A wait that began ends at once, and says so.
      if (run.out.find("> wait 600\n") != std::string::npos) {
        EXPECT_THAT(run.out, HasSubstr("of 600 s: the session ends\n"));
      }
      // Whole: the output ends with a whole screen.
      EXPECT_THAT(run.out, EndsWith("\n"));
      nextLaunchIsWhole();
    }
  }
}

// Its output into a pipe whose reader has gone, as in a shell's pipeline: SIGPIPE's default ends
// the app at its first screen, and the next launch is whole.
TEST_F(SignalsTest, APipeWithoutAReaderEndsTheAppBySigpipe) {
  copyInSampleGuide();
  test::ProgramRun run = programRun({"--home", home(), "--work-limit", "240"});
  run.args.insert(run.args.begin(), {"python3", "-c",
                                     "import os, signal, sys\n"
                                     "signal.signal(signal.SIGPIPE, signal.SIG_DFL)\n"
                                     "reader, writer = os.pipe()\n"
                                     "os.close(reader)\n"
                                     "os.dup2(writer, 1)\n"
                                     "os.execv(sys.argv[1], sys.argv[1:])\n",
                                     run.path});
  run.path = "/usr/bin/env";
  run.input = "screen\nquit\n";
  const test::ProgramResult ended = test::runProgram(run);
  EXPECT_EQ(ended.signal, SIGPIPE) << ended.err;
  nextLaunchIsWhole();
}

// Started with SIGINT ignored (nohup, a shell's trap), the app keeps it ignored; quit ends it.
TEST_F(SignalsTest, ASignalInheritedAsIgnoredStaysIgnored) {
  auto app = startApp("trap '' INT;");
  ASSERT_TRUE(app->sendSignal(SIGINT));
  app->type("screen\nquit\n");
  const test::ProgramResult run = app->finish(120);
  EXPECT_EQ(run.signal, 0) << run.err;
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("> screen\n"));
  EXPECT_THAT(run.err, testing::Not(HasSubstr("ended by")));
}

}  // namespace
