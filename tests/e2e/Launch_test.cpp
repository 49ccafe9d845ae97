// The program's first screens and its command line.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/ZarbutoProgram.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Adds nothing of its own, so each test below starts from what test::ZarbutoProgramTest sets up.
class LaunchTest : public test::ZarbutoProgramTest {};

TEST_F(LaunchTest, WithoutAGuideTheWalkthroughPageShows) {
  // With no guide copied in, the single command "screen" makes a single step whose screen must
  // match the launch screen exactly.
  const auto run = runScript("screen\n");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_THAT(run.launchScreen, StartsWith("window WTPage1ViewController status bar light\n"
                                           "screen WTPage1ViewController\n"));
  ASSERT_EQ(run.steps.size(), 1u);
  EXPECT_EQ(run.step(0).command, "screen");
  EXPECT_EQ(run.step(0).screen, run.launchScreen);
}

TEST_F(LaunchTest, WithTheSampleGuideTheMainInterfaceShows) {
  copyInSampleGuide();
  // An empty script still prints the launch screen, but yields no steps.
  const auto run = runScript("");
  EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_THAT(run.launchScreen, StartsWith("window SideMenuContainer status bar light\n"));
  EXPECT_THAT(run.launchScreen, HasSubstr("screen BuscarViewController"));
  EXPECT_THAT(run.launchScreen, HasSubstr(" left \"[menu]\""));  // the menu button
  EXPECT_TRUE(run.steps.empty());
}

TEST_F(LaunchTest, HelpIsWrittenOrItsFailureSaid) {
  test::ProgramRun run;
  // Runs the built binary directly with only --help, outside the fixture's script helpers.
  run.path = test::binaryDir() + "/bin/zarbuto";
  run.args = {"--help"};
  const test::ProgramResult help = test::runProgram(run);
  EXPECT_EQ(help.exitCode, 0) << help.err;
  EXPECT_THAT(help.out, StartsWith("usage: "));
  EXPECT_THAT(help.out, HasSubstr("\ncommands:\n"));

  // Every write to /dev/full fails as if the disk were full, so the program's failure to print the
  // help can be checked.
  if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full to write the help into";
  run.path = "/bin/sh";
  // The shell points its standard output at /dev/full and exec replaces itself with the program,
  // whose path arrives as $0, so the program's write of the help fails with the system's own "No
  // space left on device" text.
  run.args = {"-c", "exec \"$0\" --help > /dev/full", test::binaryDir() + "/bin/zarbuto"};
  const test::ProgramResult full = test::runProgram(run);
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_THAT(full.err,
              EndsWith("zarbuto: cannot write the help to the standard output: No space left on "
                       "device\n"));
}

TEST_F(LaunchTest, FailedAndUnknownCommandsSayWhyAndTheScriptGoesOnButFails) {
  copyInSampleGuide();
  // Four lines give three steps, since the "#" line is not a command. A refused tap leaves the
  // screen as it was, while an unknown command prints an empty screen. The script carries on past
  // both and exits 1 at its end.
  const auto run = runScript(
      "# no such button\n"
      "tap Nothing here\n"
      "dance\n"
      "tap [menu]\n");
  EXPECT_EQ(run.result.exitCode, 1);
  ASSERT_EQ(run.steps.size(), 3u);
  EXPECT_EQ(run.step(0).answer, "tap refused: nothing on the screen shows \"Nothing here\"");
  EXPECT_EQ(run.step(0).screen, run.launchScreen);
  EXPECT_EQ(run.step(1).answer, "unknown command \"dance\" (help lists the commands)");
  EXPECT_EQ(run.step(1).screen, "");
  EXPECT_EQ(run.step(2).answer, "tapped bar button \"[menu]\"");
  EXPECT_THAT(run.step(2).screen, HasSubstr("screen SideMenuTableViewController"));
}

TEST_F(LaunchTest, TheSameScriptPrintsTheSameScreens) {
  copyInSampleGuide();
  // Running the same script twice, with its shake and wait, must give byte-identical standard
  // output.
  const std::string script = "tap [menu]\ntap Settings\nshake\nwait 2\n";
  const auto first = runScript(script);
  EXPECT_EQ(first.result.exitCode, 0) << first.result.out;
  const auto second = runScript(script);
  EXPECT_EQ(second.result.out, first.result.out);
}

TEST_F(LaunchTest, TypedCommandsRunOnTheRealClock) {
  copyInSampleGuide();
  // Typed input arrives through a pipe, and "quit" ends the session without adding a step.
  const auto result = runTyped("tap [menu]\nquit\n");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const auto run = test::splitOutput(result);
  EXPECT_THAT(run.launchScreen, HasSubstr("screen BuscarViewController"));
  // Piped input is echoed as a script's lines are.
  ASSERT_EQ(run.steps.size(), 1u);
  EXPECT_EQ(run.step(0).command, "tap [menu]");
  EXPECT_EQ(run.step(0).answer, "tapped bar button \"[menu]\"");
  // The side menu's sixth row, [0,5], is Settings.
  EXPECT_THAT(run.step(0).screen, HasSubstr("row [0,5] \"Settings\""));
}

TEST_F(LaunchTest, AHomeThatIsAFileStopsAndAMissingOneIsMade) {
  const std::string file = home() + "/not-a-folder";
  // Creates a plain file where --home will point, so the program finds something that is not a
  // folder.
  std::ofstream(file) << "x";
  test::ProgramRun run = programRun({"--home", file});
  const auto stopped = test::runProgram(run);
  // Exit code 2 with an empty standard output means it stopped before the first screen.
  EXPECT_EQ(stopped.exitCode, 2);
  EXPECT_THAT(stopped.err, EndsWith("zarbuto: the data container " + file + " is not a folder\n"));
  EXPECT_EQ(stopped.out, "");

  const std::string missing = home() + "/new/home";
  // The same run is reused with a path two folders deep that does not exist. The program makes
  // that folder, says so on stderr, and, holding no guide, shows the walkthrough.
  run.args = {"--home", missing};
  run.input = "quit\n";
  const auto made = test::runProgram(run);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_THAT(made.err, EndsWith("zarbuto: made the data container folder " + missing + "\n"));
  EXPECT_THAT(made.out, StartsWith("window WTPage1ViewController"));
}

TEST_F(LaunchTest, BadArgumentsStopBeforeLaunch) {
  // "36" has two digits, one short of the three a mobile country code needs, so the arguments are
  // refused before launch.
  const auto result = runTyped("", {"--carrier", "36"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_THAT(result.err, HasSubstr("--carrier: a carrier's mobile country code is three digits"));
  EXPECT_EQ(result.out, "");
  // An unknown argument is named and the usage follows it, again with exit code 2.
  const auto unknown = runTyped("", {"--fast"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_THAT(unknown.err, HasSubstr("unknown argument --fast"));
  EXPECT_THAT(unknown.err, HasSubstr("usage:"));
}

}  // namespace
