// Publishing as a publisher does it: zarbuto-guide at the command line refuses a patch the app
// would refuse, and the README's walkthroughs of publishing run word for word: their command
// blocks run in bash with the built programs, each server on a free port of 127.0.0.1 (the one
// the block names replaced), and the app started as the README's `make run` line starts it
// (scripts/run-app, with the environment and the make variables that line gives) with the
// commands the README has a person type, from a script and typed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/services/Database.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/ReadmeTranscripts.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"
#include "support/ZarbutoProgram.h"

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;
using testing::Not;

constexpr const char* kPublishArchivePassword = "t3st-Arch1ve-pw";

// "\nID NAME" for each place of a guide, in the order of their ids.
std::string placesOf(const std::string& guide) {
  std::string places;
  auto queue = platform::DatabaseQueue::open(guide, platform::kOpenReadOnly);
  if (!queue) return "no guide at " + guide;
  queue->inDatabase([&](platform::Database& db) {
    db.setKey(test::kTestGuideKey);
    if (auto rows = db.executeQuery("SELECT id, name FROM restaurants ORDER BY id")) {
      while (rows->next()) {
        places += "\n" + std::to_string(rows->longLongIntForColumn(0)) + " " +
                  rows->stringForColumn(1).value_or("");
      }
    }
  });
  return places + "\n";
}

class PublishingTest : public testing::Test {
 protected:
  // Runs `command` in bash in the working folder, with the programs' environment.
  test::ProgramResult bash(const std::string& command) {
    test::ProgramRun run;
    run.path = "/bin/bash";
    run.args = {"-euc", "cd '" + work_.path() + "'\n" + command};
    run.environment = environment();
    return test::runProgram(run);
  }

  std::vector<std::pair<std::string, std::string>> environment() const {
    return {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
            {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kPublishArchivePassword},
            {"ZARBUTO_BUNDLE", test::sourceDir() + "/resources"}};
  }

  // The working folder looks like the checkout after a build: the bundle and the programs.
  void SetUp() override {
    fs::create_directories(work_.file("build"));
    fs::create_directory_symlink(test::binaryDir() + "/bin", work_.file("build/bin"));
    fs::create_directory_symlink(test::sourceDir() + "/resources", work_.file("resources"));
  }

  test::TempDir work_;
};

// A patch the app would refuse is not made or published: the statement is named with the app's
// reason, and the status says so. --force does it anyway, with a warning.
TEST_F(PublishingTest, ThePublishersToolRefusesWhatTheAppRefuses) {
  const std::string bad =
      "--statement \"UPDATE restaurants SET name='x' WHERE id=1\" "
      "--statement \"SELECT load_extension('x')\"";
  const std::string refusal =
      "the app would refuse the patch ./update-20170301-20170320.db: statement 2 is refused "
      "(not authorized to use function: load_extension)";
  const auto refused = bash("build/bin/zarbuto-guide patch 20170301 20170320 . " + bad);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_THAT(refused.err, HasSubstr("zarbuto-guide: " + refusal + "\n"));
  EXPECT_FALSE(fs::exists(work_.file("update-20170301-20170320.db")));

  const auto forced = bash("build/bin/zarbuto-guide patch 20170301 20170320 . " + bad + " --force");
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_THAT(forced.err, HasSubstr("zarbuto-guide: warning: " + refusal + " (--force)\n"));
  EXPECT_EQ(forced.out, "wrote ./update-20170301-20170320.db\n");

  const std::string publish =
      "build/bin/zarbuto-guide build resources/sample-guide.json new.db\n"
      "build/bin/zarbuto-guide publish new.db site --base-url http://127.0.0.1:8000 "
      "--patch update-20170301-20170320.db";
  const auto notPublished = bash(publish);
  EXPECT_EQ(notPublished.exitCode, 1);
  EXPECT_THAT(notPublished.err, HasSubstr("zarbuto-guide: the app would refuse the patch "
                                          "update-20170301-20170320.db: statement 2 is refused"));
  EXPECT_THAT(notPublished.err, HasSubstr("Nothing is published"));
  EXPECT_FALSE(fs::exists(work_.file("site")));

  // Given the guide it starts from, a patch must lead to the published guide.
  const auto elsewhere = bash(
      "build/bin/zarbuto-guide patch 20170301 20170315 . --from new.db "
      "--statement 'ALTER TABLE restaurants ADD COLUMN opened TEXT'\n"
      "build/bin/zarbuto-guide synthetic 20 newer.db --version-date 20170315\n"
      "build/bin/zarbuto-guide publish newer.db site --base-url http://127.0.0.1:8000 "
      "--patch update-20170301-20170315.db --from new.db");
  EXPECT_EQ(elsewhere.exitCode, 1);
  EXPECT_THAT(elsewhere.err,
              HasSubstr("zarbuto-guide: the patch update-20170301-20170315.db does not lead to the "
                        "published guide: applied to new.db, it gives a guide with a column "
                        "restaurants.opened the published one lacks\n"));
  EXPECT_FALSE(fs::exists(work_.file("site")));
}

// The README's two walkthroughs: a fresh install downloads the published sample guide, and the
// sample guide is updated by the published patch to the guide published beside it.
TEST_F(PublishingTest, TheReadmesWalkthroughsRunWordForWord) {
  const std::vector<std::string> blocks =
      test::readmeBlocks("### Publishing and serving an update folder");
  std::vector<std::string> publishing;
  std::vector<std::string> starts;
  std::string transcript;
  for (const std::string& block : blocks) {
    if (block.starts_with("G=")) publishing.push_back(block);
    if (block.starts_with("rm -rf home\n")) starts.push_back(block);
    if (block.starts_with(">")) transcript = block;
  }
  ASSERT_EQ(publishing.size(), 2u);
  ASSERT_EQ(starts.size(), 2u);
  ASSERT_FALSE(transcript.empty());
  std::vector<std::string> ports;

  // Each block ends with the server it starts; the test serves that folder itself, on a port of
  // its own, which replaces the block's port wherever the block names it.
  std::vector<std::unique_ptr<test::StaticWebServer>> servers;
  for (std::string block : publishing) {
    const size_t serverLine = block.rfind("python3 -m http.server ");
    ASSERT_NE(serverLine, std::string::npos);
    std::istringstream words(block.substr(serverLine));
    std::string word, port, folder;
    words >> word >> word >> word >> port;
    ports.push_back(port);
    while (words >> word) {
      if (word == "--directory") words >> folder;
    }
    auto server = std::make_unique<test::StaticWebServer>(work_.file(folder));
    block.erase(serverLine);
    for (size_t at = block.find(":" + port); at != std::string::npos;
         at = block.find(":" + port, at)) {
      block.replace(at + 1, port.size(), std::to_string(server->port()));
    }
    const auto made = bash(block);
    ASSERT_EQ(made.exitCode, 0) << block << made.out << made.err;
    ASSERT_TRUE(server->start());
    servers.push_back(std::move(server));
  }

  // The start block's `make run` line, as the Makefile runs it: scripts/run-app after the build,
  // with the variables set before `make` in its environment and SAMPLE as RUN_APP_SAMPLE. The
  // server it names is the one the example serves, on the port the test chose.
  auto appEnvironment = [&](size_t example) {
    std::vector<std::pair<std::string, std::string>> variables = environment();
    const std::string& block = starts[example];
    const size_t line = block.find("make run");
    EXPECT_NE(line, std::string::npos) << block;
    std::istringstream words(block.substr(block.rfind('\n', line) + 1));
    bool afterMake = false;
    for (std::string word; words >> word;) {
      if (word == "make" || word == "run") {
        afterMake = true;
        continue;
      }
      const size_t equals = word.find('=');
      EXPECT_NE(equals, std::string::npos) << word;
      std::string name = word.substr(0, equals);
      std::string value = word.substr(equals + 1);
      if (afterMake) {
        EXPECT_EQ(name, "SAMPLE");
        name = "RUN_APP_SAMPLE";
      } else if (name == "ZARBUTO_UPDATE_SERVER_HOST") {
        EXPECT_EQ(value, "http://127.0.0.1:" + ports[example]);
        value = servers[example]->url();
      }
      variables.push_back({name, value});
    }
    return variables;
  };
  // The app of an example started with the commands of `steps`, as `way` says.
  auto runApp = [&](size_t example, const std::string& home,
                    const std::vector<test::TranscriptStep>& steps,
                    const test::TranscriptWay& way) {
    return test::runTranscript(steps, way,
                               test::shellQuoted(test::sourceDir() + "/scripts/run-app") + " " +
                                   test::shellQuoted(test::binaryDir()) + " " +
                                   test::shellQuoted(work_.file(home)),
                               work_.file(home + ".txt"), appEnvironment(example));
  };

  // The first: a fresh container naming the first server downloads the guide.
  const auto download = runApp(
      0, "home-download", {{"tap Download the guide", {}}, {"tap Start", {}}}, test::kScriptWay);
  EXPECT_EQ(download.result.exitCode, 0) << download.result.out << download.result.err;
  EXPECT_THAT(download.lastScreen(), HasSubstr("screen BuscarViewController"));
  EXPECT_TRUE(fs::exists(work_.file("home-download/Documents/zarbuto-20170301.db")));

  // The second: the sample guide (run-app copies it in), updated from the second server, with
  // the commands of the README's transcript, whose lines show after them: from a script, and
  // typed.
  const std::vector<test::TranscriptStep> steps = test::transcriptSteps(transcript);
  for (const test::TranscriptWay& way : test::kTranscriptWays) {
    SCOPED_TRACE(way.name);
    const std::string home = std::string("home-update-") + (way.typed ? "typed-" : "") +
                             std::to_string(int(way.pause * 10));
    const test::ScriptedRun update = runApp(1, home, steps, way);
    test::expectTranscript(update, steps, way.typed);
    EXPECT_THAT(update.result.err, Not(HasSubstr("The patch's")));
    // The patched guide is the guide published beside the patch: a phone that downloads the
    // whole guide holds the same places.
    const std::string patched = placesOf(work_.file(home + "/Documents/zarbuto-20170315.db"));
    EXPECT_THAT(patched, HasSubstr("\n1 La Guarida\n"));
    EXPECT_EQ(patched, placesOf(work_.file("example-update/site/ios/zarbuto-20170315.db")));
  }
}

}  // namespace
