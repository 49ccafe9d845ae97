#include "platform/device/EndSignals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/BuildPaths.h"
#include "support/ProgramSession.h"

namespace {

// The child (EndSignalsChild.cpp), started as a shell starts a program, or through a shell that
// ignores SIGINT first (as `trap "" INT` or nohup leave a program).
class EndSignalsTest : public testing::Test {
 protected:
  static std::string child() { return test::binaryDir() + "/bin/end_signals_child"; }
  static test::ProgramSession::Start start(bool interruptIgnored) {
    if (!interruptIgnored) return {child(), {}, {}, ""};
    return {"/bin/sh", {"-c", "trap '' INT; exec \"$0\"", child()}, {}, ""};
  }
  // Waits (bounded) until the child has printed `text`.
  static bool printed(const test::ProgramSession& session, const std::string& text) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (session.outputSoFar().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > giveUp) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
};

// Each of the three is heard once, as a request to end; the program then ends by itself.
TEST_F(EndSignalsTest, TheFirstSignalIsHeardAndTheProgramEndsByItself) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const std::string name = platform::EndSignals::name(signal);
    SCOPED_TRACE(name);
    test::ProgramSession session(start(false));
    ASSERT_TRUE(printed(session, "ready\n"));
    ASSERT_TRUE(session.sendSignal(signal));
    ASSERT_TRUE(printed(session, "heard " + name + "\n"));
    const test::ProgramResult result = session.finish(60);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "ready\nheard " + name + "\nreceived " + std::to_string(signal) + "\n");
  }
}

// A second signal ends the program at once, by that signal.
TEST_F(EndSignalsTest, ASecondSignalEndsTheProgramAtOnce) {
  test::ProgramSession session(start(false));
  ASSERT_TRUE(printed(session, "ready\n"));
  ASSERT_TRUE(session.sendSignal(SIGINT));
  ASSERT_TRUE(printed(session, "heard SIGINT\n"));
  ASSERT_TRUE(session.sendSignal(SIGHUP));
  // The input stays open: only the signal can end it.
  const test::ProgramResult result = session.awaitEnd(60);
  EXPECT_EQ(result.signal, SIGHUP);
  EXPECT_EQ(result.out, "ready\nheard SIGINT\n");
}

// A signal the program inherited as ignored stays ignored; the others are heard.
TEST_F(EndSignalsTest, ASignalInheritedAsIgnoredStaysIgnored) {
  test::ProgramSession session(start(true));
  ASSERT_TRUE(printed(session, "ready\n"));
  ASSERT_TRUE(session.sendSignal(SIGINT));
  ASSERT_TRUE(session.sendSignal(SIGTERM));
  ASSERT_TRUE(printed(session, "heard SIGTERM\n"));
  const test::ProgramResult result = session.finish(60);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.out, "ready\nheard SIGTERM\nreceived 15\n");
}

}  // namespace
