#include "platform/device/CommandSession.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "platform/device/ScreenDump.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkUnderWay.h"
#include "support/SampleScreen.h"

using namespace platform;

namespace {

class CommandSessionTest : public testing::Test {
 protected:
  device_test::Sample sample_;
  CommandSession session_;
  std::ostringstream out_;
};

TEST_F(CommandSessionTest, AScriptEchoesEachCommandWithItsAnswerAndTheScreen) {
  session_.start(out_);
  const std::string launch = dumpScreen();
  EXPECT_EQ(out_.str(), launch);

  std::istringstream script(
      "# the filters\n"
      "tap Filtros\n"
      "\n"
      "tap Nada\n"
      "dance\n"
      "quit\n"
      "tap Filtros\n");
  EXPECT_EQ(session_.runScript(script, out_), 2);
  EXPECT_EQ(out_.str(), launch + "\n> tap Filtros\ntapped button \"Filtros\"\n" + launch +
                            "\n> tap Nada\ntap refused: nothing on the screen shows \"Nada\"\n" +
                            launch +
                            "\n> dance\nunknown command \"dance\" (help lists the commands)\n");
  // Nothing after quit ran.
  EXPECT_EQ(sample_.search->log, std::vector<std::string>{"Filtros"});
}

TEST_F(CommandSessionTest, AnAnswerEndsWithTheLineSayingWhatIsStillComing) {
  BackgroundWork background;
  background.waitForAll = false;
  background.answerWork = {{"list", "the list"}};
  CommandSession person(background);
  auto list = beginWork("list");  // a list that takes longer than an answer waits
  person.start(out_);
  const std::string line = "still coming: the list (screen or wait 1 shows it)\n";
  EXPECT_EQ(out_.str(), dumpScreen() + line);
  std::istringstream typed("tap Filtros\nhelp\n");
  person.runScript(typed, out_);
  EXPECT_EQ(out_.str(), dumpScreen() + line + "\n> tap Filtros\ntapped button \"Filtros\"\n" +
                            dumpScreen() + line + "\n> help\n" + CommandInterpreter::help() + "\n");
  // Once the list is in, nothing is said.
  list.reset();
  std::istringstream more("screen\n");
  person.runScript(more, out_);
  EXPECT_TRUE(out_.str().ends_with("\n> screen\n" + dumpScreen())) << out_.str();
}

TEST_F(CommandSessionTest, AtATerminalTheFirstLineSaysHowToGoOn) {
  session_.start(out_, /*atTerminal=*/true);
  EXPECT_EQ(out_.str(), std::string(CommandSession::kGreeting) + "\n" + dumpScreen());
  EXPECT_NE(std::string(CommandSession::kGreeting).find("help lists the commands"),
            std::string::npos);
}

TEST_F(CommandSessionTest, AScriptEndsWithItsInput) {
  std::istringstream script("tap Filtros\ntap Filtros");
  EXPECT_EQ(session_.runScript(script, out_), 0);
  EXPECT_EQ(sample_.search->log, (std::vector<std::string>{"Filtros", "Filtros"}));
}

TEST_F(CommandSessionTest, TypedCommandsRunOnTheMainLoopWhileItRuns) {
  // A task the main loop runs besides the commands shows that the loop runs.
  int fired = 0;
  mainQueue().async([&] { ++fired; });
  std::istringstream typed("tap Filtros\nhelp\nquit\ntap Filtros\n");
  session_.runInteractive(typed, out_, /*prompt=*/true);
  const std::string screen = dumpScreen();
  // The prompt opens each answer as the script mode's echo does.
  EXPECT_EQ(out_.str(), "\n> tapped button \"Filtros\"\n" + screen + "\n> " +
                            CommandInterpreter::help() + "\n\n> ");
  EXPECT_EQ(sample_.search->log, std::vector<std::string>{"Filtros"});
  EXPECT_EQ(fired, 1);
}

TEST_F(CommandSessionTest, TheEndOfTypedInputEndsTheSession) {
  std::istringstream typed("tap Filtros");
  session_.runInteractive(typed, out_, /*prompt=*/false);
  // Without a prompt (piped input) each line is echoed, as a script's are.
  EXPECT_EQ(out_.str(), "\n> tap Filtros\ntapped button \"Filtros\"\n" + dumpScreen());
}

// A session ended from another thread (a signal's) ends as quit ends it: the typed input's wait
// for a line ends, and the command under way stops waiting (a `wait` of ten minutes here).
TEST_F(CommandSessionTest, AnEndAskedFromAnotherThreadEndsTheSession) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  platform::DescriptorLines typed(fds[0]);
  std::thread ender([&] { session_.requestEnd(); });
  session_.runInteractive(typed, out_, /*prompt=*/true);
  ender.join();
  EXPECT_EQ(out_.str(), "\n> \n");
  std::ostringstream waited;
  session_.handleLine("wait 600", waited, /*echo=*/false, /*separate=*/false);
  EXPECT_EQ(waited.str().substr(0, waited.str().find('\n')),
            "waited 0.0 s of 600 s: the session ends");
  std::istringstream script("tap Filtros\n");
  EXPECT_EQ(session_.runScript(script, out_), 0);
  EXPECT_EQ(sample_.search->log, std::vector<std::string>{});
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
