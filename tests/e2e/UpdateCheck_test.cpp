// The app checks the update server for a newer guide when it launches and when the phone finds
// its network again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/TestHTTPServer.h"
#include "support/ZarbutoProgram.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class UpdateCheckTest : public test::ZarbutoProgramTest {
 protected:
  // Runs the program on the typed commands (the real clock: answers arrive while it waits) with
  // the test's server as the update server.
  test::ProgramResult runWithServer(const std::string& input) {
    test::ProgramRun run = programRun({"--home", home()});
    run.environment.push_back({"ZARBUTO_UPDATE_SERVER_HOST", server_.hostSetting()});
    run.input = input;
    return test::runProgram(run);
  }
  size_t checks() const { return server_.requestCount("/ios/last.txt"); }

  test::TestHTTPServer server_;
};

TEST_F(UpdateCheckTest, NetworkOffThenOnTriggersTheCheck) {
  copyInSampleGuide();
  server_.route("/ios/last.txt", 503, "busy");  // no answer to record: every occasion checks
  auto result = runWithServer("wait 1\nnetwork off\nwait 1\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(checks(), 1u);  // at launch only: losing the network checks nothing
  result = runWithServer("wait 1\nnetwork off\nnetwork on\nwait 1\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("network on"), std::string::npos) << result.out;
  EXPECT_EQ(checks(), 3u);  // at launch, and when the network came back
}

// Within six hours of a check that read update info, finding the network checks no more (a
// newer guide known or not; the app's own checks every six hours go on while it is not installed).
TEST_F(UpdateCheckTest, WithinSixHoursOfACheckFindingTheNetworkChecksNoMore) {
  copyInSampleGuide();  // of 1 March 2017
  server_.route("/ios/last.txt", 200, "20170315|" + server_.url("/ios/zarbuto-20170315.db"));
  auto result = runWithServer("wait 1\nnetwork off\nnetwork on\nwait 1\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(checks(), 1u);
  // Nor in a later run within those hours: what was found is remembered.
  result = runWithServer("wait 1\nnetwork off\nnetwork on\nwait 1\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(checks(), 1u);
}

TEST_F(UpdateCheckTest, TheInfoScreenCallsTheGuideUpToDateOnlyAfterACheckThatSucceeded) {
  copyInSampleGuide();  // of 1 March 2017
  const std::string notChecked =
      "\"The guide could not be checked for updates: tap to try again\\n(version "
      "1.0.20170301)\"\n";
  // The server is down at launch: the check fails, and a tap on the row checks again.
  server_.route("/ios/last.txt", 503, "down");
  auto result = runWithServer(
      "wait 1\n"
      "tap [menu]\n"
      "tap Information\n"
      "tap The guide could not be checked\n"
      "wait 1\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("row [0,1] \"Zarbuto App v1.0\" " + notChecked), std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("The guide is up to date"), std::string::npos) << result.out;
  EXPECT_EQ(checks(), 2u);
  // Once the server answers, the check at launch finds the guide current.
  server_.route("/ios/last.txt", 200, "20170301|" + server_.url("/ios/zarbuto-20170301.db"));
  result = runWithServer("wait 1\ntap [menu]\ntap Information\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("row [0,1] \"Zarbuto App v1.0\" \"The guide is up to date\\n(version "
                            "1.0.20170301)\" \"\u2713\"\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(checks(), 3u);
}

// A person's command is answered once the app's main thread is idle and the screen has settled:
// the check of the update server goes on meanwhile and the info screen says so. A script's
// command waits for the check, so the same script always prints the same screens.
TEST_F(UpdateCheckTest, APersonIsAnsweredWhileTheCheckGoesOnAScriptWaitsForIt) {
  copyInSampleGuide();  // of 1 March 2017
  test::TestHTTPServer::Answer held;
  held.body = "20170301|" + server_.url("/ios/zarbuto-20170301.db");
  held.holdAfter = 0;  // the server takes its time
  server_.route("/ios/last.txt", held);
  const std::string commands = "tap [menu]\ntap Information\nscreen\n";
  auto person = runWithServer(commands + "quit\n");
  server_.release();
  EXPECT_EQ(person.exitCode, 0) << person.err;
  auto run = test::splitOutput(person);
  ASSERT_EQ(run.steps.size(), 3u) << person.out;
  EXPECT_THAT(run.step(1).screen, HasSubstr("Checking for a newer guide"));
  EXPECT_THAT(run.step(2).screen, HasSubstr("Checking for a newer guide"));
  EXPECT_EQ(checks(), 1u);

  server_.route("/ios/last.txt", 200, "20170301|" + server_.url("/ios/zarbuto-20170301.db"));
  environment_.push_back({"ZARBUTO_UPDATE_SERVER_HOST", server_.hostSetting()});
  run = runScript(commands);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_THAT(run.step(1).screen, HasSubstr("The guide is up to date"));
  EXPECT_THAT(run.step(1).screen, Not(HasSubstr("Checking for a newer guide")));
  EXPECT_EQ(checks(), 2u);
}

// A script waits for the check, but for half a minute at most in all for one answer: a server
// that trickles its answer, a byte at a time, holds no screen longer (each byte's progress comes
// back to the app), and the answer says that work goes on.
TEST_F(UpdateCheckTest, AScriptWaitsHalfAMinuteAtMostForAServerThatTricklesItsAnswer) {
  copyInSampleGuide();
  test::TestHTTPServer::Answer held;
  held.body = "20170301|" + server_.url("/ios/zarbuto-20170301.db");
  held.byteInterval = 1;  // some fifty seconds in all (the address has as many characters)
  server_.route("/ios/last.txt", held);
  environment_.push_back({"ZARBUTO_UPDATE_SERVER_HOST", server_.hostSetting()});
  // The check starts at launch: the first screen comes after half a minute (the program's own
  // limit, given here as the tests' scripts otherwise get a longer one).
  auto run = runScript("", {"--work-limit", "30"});
  server_.release();
  EXPECT_FALSE(run.result.timedOut);
  EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_EQ(checks(), 1u);
  EXPECT_THAT(run.launchScreen,
              HasSubstr("\nstill coming: the app's work in the background (screen or wait 1 "
                        "shows it)\n"));
}

}  // namespace
