// Starting the app as the README says: `make run` builds the two programs and starts the app
// through scripts/run-app, which hands the app the device flags given as ARGS (and copies the
// sample guide in unless SAMPLE=0); and the README's sessions at the terminal show what the
// README shows, from a script and typed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/BuildPaths.h"
#include "support/ReadmeTranscripts.h"
#include "support/TempDir.h"
#include "support/TestHTTPServer.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

class RunAppTest : public test::ZarbutoProgramTest {};

TEST_F(RunAppTest, MakeRunHandsItsArgsToTheApp) {
  // make's dry run prints the recipe without building anything.
  test::ProgramRun make;
  make.path = "/usr/bin/env";
  make.args = {"make",        "-n",
               "-C",          test::sourceDir(),
               "run",         "ARGS=--carrier 368 --sms",
               "BUILD=b-dir", "HOME_DIR=h-dir"};
  const test::ProgramResult planned = test::runProgram(make);
  ASSERT_EQ(planned.exitCode, 0) << planned.err;
  EXPECT_THAT(planned.out, HasSubstr("--target zarbuto zarbuto-guide\n"));
  EXPECT_THAT(planned.out,
              HasSubstr("RUN_APP_SAMPLE=1 scripts/run-app b-dir h-dir --carrier 368 --sms\n"));
  // SAMPLE=0: the app starts without the sample guide.
  make.args.push_back("SAMPLE=0");
  const test::ProgramResult bare = test::runProgram(make);
  ASSERT_EQ(bare.exitCode, 0) << bare.err;
  EXPECT_THAT(bare.out, HasSubstr("RUN_APP_SAMPLE=0 scripts/run-app b-dir h-dir"));
}

TEST_F(RunAppTest, TheRunScriptHandsTheAppItsFlags) {
  copyInSampleGuide();
  const test::TempDir scratch;
  const std::string script = scratch.file("script.txt");
  std::ofstream(script) << "screen\n";
  test::ProgramRun run =
      programRun({test::binaryDir(), home(), "--script", script, "--carrier", "368", "--sms"});
  run.path = test::sourceDir() + "/scripts/run-app";
  // No update server: nothing answers at that address.
  run.environment.emplace_back(
      "ZARBUTO_UPDATE_SERVER_HOST",
      "http://127.0.0.1:" + std::to_string(test::TestHTTPServer::closedPort()));
  const test::ProgramResult result = test::runProgram(run);
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  // A phone on the network of the SMS news that can send texts is invited at launch.
  EXPECT_THAT(result.out, StartsWith("window SubscribeIntroViewController"));
  EXPECT_THAT(result.out, HasSubstr("button \"Yes, sure\""));
}

// The README's sessions ("Using the app"): each block of commands, run from a fresh container
// with the sample guide as `make run` starts the app, shows after each command the lines the
// README shows. From a script (the manual clock), and typed on the real clock: with short
// pauses between an answer and the next command, and with none (each typed as soon as the one
// before is answered); a command refused for now is typed again after a second, as a person
// does. A person's answer that ends saying what is still coming may lack them, never
// silently: the check is of what the answers show, not of how long they took.
TEST_F(RunAppTest, TheReadmesSessionsShowWhatTheReadmeShowsScriptedAndTyped) {
  std::vector<std::vector<test::TranscriptStep>> sessions;
  for (const std::string& block : test::readmeBlocks("## Using the app")) {
    auto steps = test::transcriptSteps(block);
    if (!steps.empty()) sessions.push_back(std::move(steps));
  }
  ASSERT_EQ(sessions.size(), 2u);  // the short session and the map

  for (const auto& steps : sessions) {
    for (const test::TranscriptWay& way : test::kTranscriptWays) {
      SCOPED_TRACE(steps.front().command + ", " + way.name);
      const test::TempDir home;
      std::filesystem::create_directories(home.file("Documents"));
      std::filesystem::copy_file(sampleGuide(), home.file("Documents/zarbuto-20170301.db"));
      test::ProgramRun run = programRun({});
      run.environment.emplace_back(
          "ZARBUTO_UPDATE_SERVER_HOST",
          "http://127.0.0.1:" + std::to_string(test::TestHTTPServer::closedPort()));
      // `make run` is scripts/run-app.
      const std::string program = test::shellQuoted(test::sourceDir() + "/scripts/run-app") + " " +
                                  test::shellQuoted(test::binaryDir()) + " " +
                                  test::shellQuoted(home.path());
      const test::ScriptedRun session =
          test::runTranscript(steps, way, program, home.file("script.txt"), run.environment);
      test::expectTranscript(session, steps, way.typed);
    }
  }
}

}  // namespace
