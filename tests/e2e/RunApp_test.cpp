// Starting the app as the README says: `make run` builds the two programs and starts the app
// through scripts/run-app, which hands the app the device flags given as ARGS; and the README's
// sessions at the terminal show what the README shows, from a script and typed.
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
  EXPECT_THAT(planned.out, HasSubstr("scripts/run-app b-dir h-dir --carrier 368 --sms\n"));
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
// README shows. From a script (the manual clock), and typed through a pipe on the real clock:
// with short pauses between the commands, and with none (each read as soon as the one before
// is answered). A person's answer that ends saying what is still coming may lack them, never
// silently: the check is of what the answers show, not of how long they took.
TEST_F(RunAppTest, TheReadmesSessionsShowWhatTheReadmeShowsScriptedAndTyped) {
  std::vector<std::vector<test::TranscriptStep>> sessions;
  for (const std::string& block : test::readmeBlocks("## Using the app")) {
    auto steps = test::transcriptSteps(block);
    if (!steps.empty()) sessions.push_back(std::move(steps));
  }
  ASSERT_EQ(sessions.size(), 2u);  // the short session and the map

  struct Way {
    const char* name;
    bool typed;
    double pause;  // seconds between two typed commands
  };
  const Way ways[] = {
      {"script", false, 0}, {"typed, short pauses", true, 0.3}, {"typed, no pauses", true, 0}};
  for (const auto& steps : sessions) {
    for (const Way& way : ways) {
      SCOPED_TRACE(steps.front().command + ", " + way.name);
      const test::TempDir home;
      std::filesystem::create_directories(home.file("Documents"));
      std::filesystem::copy_file(sampleGuide(), home.file("Documents/zarbuto-20170301.db"));
      std::string commands;
      for (const test::TranscriptStep& step : steps) {
        if (!commands.empty() && way.pause > 0)
          commands += "sleep " + std::to_string(way.pause) + "\n";
        commands += "printf '%s\\n' " + test::shellQuoted(step.command) + "\n";
      }
      test::ProgramRun run = programRun({});
      run.environment.emplace_back(
          "ZARBUTO_UPDATE_SERVER_HOST",
          "http://127.0.0.1:" + std::to_string(test::TestHTTPServer::closedPort()));
      // `make run` is scripts/run-app; a script is handed over as a file, typed commands come
      // through a pipe.
      const std::string runApp = test::shellQuoted(test::sourceDir() + "/scripts/run-app") + " " +
                                 test::shellQuoted(test::binaryDir()) + " " +
                                 test::shellQuoted(home.path());
      run.path = "/bin/bash";
      if (way.typed) {
        run.args = {"-c", "{\n" + commands + "} | " + runApp};
      } else {
        run.args = {"-c", "{\n" + commands + "} > " + home.file("script.txt") + "\n" + runApp +
                              " --script " + home.file("script.txt")};
      }
      const test::ScriptedRun result = test::splitOutput(test::runProgram(run));
      // A script whose commands were refused (the README shows one) ends with status 1.
      bool refused = false;
      for (const test::TranscriptStep& step : steps) {
        for (const std::string& line : step.shown)
          refused = refused ||
                    line.starts_with(step.command.substr(0, step.command.find(' ')) + " refused");
      }
      EXPECT_EQ(result.result.exitCode, refused && !way.typed ? 1 : 0) << result.result.err;
      ASSERT_EQ(result.steps.size(), steps.size()) << result.result.out;
      for (size_t i = 0; i < steps.size(); ++i) {
        const test::ProgramStep& step = result.step(i);
        EXPECT_EQ(step.command, steps[i].command);
        const std::string answer = step.answer + "\n" + step.screen;
        if (way.typed && answer.find("\nstill coming: ") != std::string::npos) continue;
        EXPECT_EQ(answer.find("still coming"), std::string::npos) << answer;
        for (const std::string& shown : steps[i].shown)
          EXPECT_THAT(answer, HasSubstr(shown)) << steps[i].command;
      }
    }
  }
}

}  // namespace
