// The downloader against a real static web server that no one here wrote (python3 -m
// http.server on 127.0.0.1), serving a folder laid out by the guide builder's publish: the
// update-server host setting points there, and the downloader is driven as the screens will.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string_view>

#include "database/DateFormatters.h"
#include "platform/services/BackgroundTransferStore.h"
#include "platform/services/NetworkConditions.h"
#include "support/BuildPaths.h"
#include "support/ProgramRun.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"
#include "updates/DownloaderFixture.h"

namespace {

namespace fs = std::filesystem;

using test::DownloaderTest;
using Events = std::vector<std::string>;

class StaticServerUpdatesTest : public DownloaderTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web_.start()) << "python3 -m http.server did not start";
    configure();
    platform::overrideDeploymentSettingForTests("UpdateServerHost", web_.url());
  }

  // The sample guide of the README, dated `date`.
  guide::GuideDescription sample(const std::string& date) {
    guide::GuideDescription description =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
    description.setVersionDate(date);
    return description;
  }
  // Publishes `guidePath` (and patches) into the served folder.
  void publish(const std::string& guidePath, const std::vector<std::string>& patches = {}) {
    std::string error;
    ASSERT_TRUE(guide::publishUpdateFolder(
        guidePath, site_.path(), web_.url(), patches, std::string(test::kTestGuideKey),
        std::string(test::kTestArchivePassword), nullptr, &error))
        << error;
  }
  // A large guide (pictures of `pictureBytes`) dated 20170315, published; its path.
  std::string publishLargeGuide(size_t pictureBytes) {
    guide::SyntheticOptions options;
    options.places = 300;
    options.pictureBytes = pictureBytes;
    options.versionDate = "20170315";
    const std::string path = files_.file("zarbuto-20170315.db");
    EXPECT_TRUE(guide::buildSyntheticGuide(options, path, std::string(test::kTestGuideKey)));
    publish(path);
    return path;
  }

  test::TempDir site_;
  test::StaticWebServer web_{site_.path()};
};

TEST_F(StaticServerUpdatesTest, AWholeGuideIntoAnEmptyContainer) {
  const std::string guidePath = files_.file("new.db");
  ASSERT_TRUE(guide::buildGuide(sample("20170315"), guidePath, std::string(test::kTestGuideKey)));
  publish(guidePath);
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport(), (Events{"progress", "complete"}));

  const auto size = fs::file_size(guidePath);
  EXPECT_EQ(delegate_->progress, std::to_string(size) + "/" + std::to_string(size));
  auto restaurants = Restaurants::shared();
  restaurants->open();
  ASSERT_TRUE(restaurants->ready());
  EXPECT_EQ(dateFormatterA().stringFromDate(*restaurants->databaseVersionDate()), "20170315");
  EXPECT_TRUE(test::fileContents(documentsFile("zarbuto-20170315.db")) ==
              test::fileContents(guidePath));
}

TEST_F(StaticServerUpdatesTest, APatchFromTheSampleGuideToANewerOne) {
  writeGuide(sample("20170301"));
  auto restaurants = Restaurants::shared();
  ASSERT_TRUE(restaurants->ready());
  const std::string rename = "UPDATE restaurants SET name='La Guarida Nueva' WHERE id=1";
  const std::string newer = files_.file("new.db");
  guide::GuideDescription next = sample("20170315");
  next.extraStatements.push_back(rename);
  ASSERT_TRUE(guide::buildGuide(next, newer, std::string(test::kTestGuideKey)));
  const std::string patch = files_.file(guide::patchFileName("20170301", "20170315"));
  ASSERT_TRUE(guide::buildPatch(
      std::vector<std::string>{rename, "UPDATE extras SET val='20170315' WHERE key='version_date'"},
      patch));
  publish(newer, {patch});
  downloader()->checkForUpdate();
  EXPECT_EQ(finalReport(),
            (Events{"progress", "patchStarted", "downloadingPatch", "patch", "patchSuceeded"}));
  EXPECT_EQ(dateFormatterA().stringFromDate(*restaurants->databaseVersionDate()), "20170315");
  EXPECT_EQ(restaurants->brief(1)->name, "La Guarida Nueva");
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
}

TEST_F(StaticServerUpdatesTest, ADroppedConnectionThenARetry) {
  // 12 MB through a link of 4 MB/s: the server goes away with much of the guide unsent (what
  // it had handed to the system still arrives, a few megabytes at most).
  const std::string guidePath = publishLargeGuide(16'000);
  platform::setNetworkReceiveLimit(4 * 1024 * 1024);
  auto downloader = this->downloader();
  downloader->checkForUpdate();
  ASSERT_TRUE(pumpUntil([&] { return delegate_->events == Events{"progress"}; }));
  web_.stop();  // the server goes away in the middle of the guide
  EXPECT_EQ(finalReport().back(), "error -1005 The network connection was lost.");
  downloader->checkForUpdate();  // nobody there
  EXPECT_EQ(finalReport().back(), "error 1 The update information at " + web_.url() +
                                      "/ios/last.txt could not be read: Could not connect to the "
                                      "server.");
  EXPECT_EQ(documentsListing(), Events{});

  ASSERT_TRUE(web_.start());
  platform::setNetworkReceiveLimit(0);
  downloader->checkForUpdate();
  EXPECT_EQ(finalReport().back(), "complete");
  EXPECT_EQ(delegate_->finals, 3u);
  EXPECT_TRUE(test::fileContents(documentsFile("zarbuto-20170315.db")) ==
              test::fileContents(guidePath));
}

// The program is killed in the middle of a background download (a real process, SIGKILL);
// started again, it finishes the download and installs the guide once.
TEST_F(StaticServerUpdatesTest, AProgramKilledInTheMiddleOfADownload) {
  const std::string guidePath = publishLargeGuide(6'000);
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    // The child takes the first of two entries of a name: this test's server replaces the
    // test program's.
    if (!std::string_view(*e).starts_with("ZARBUTO_UPDATE_SERVER_HOST=")) {
      environment.emplace_back(*e);
    }
  }
  environment.push_back(std::string("ZARBUTO_GUIDE_KEY=") + test::kTestGuideKey);
  environment.push_back("ZARBUTO_UPDATE_SERVER_HOST=" + web_.url());
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = test::binaryDir() + "/bin/updates_download_child";
  std::string home = container_.home();
  std::string limit = std::to_string(256 * 1024);
  char* argv[] = {program.data(), home.data(), limit.data(), nullptr};
  pid_t child = -1;
  ASSERT_EQ(
      posix_spawn(&child, program.c_str(), nullptr, test::ShellSignals().get(), argv, envp.data()),
      0);

  // Killed once a part of the guide has arrived.
  const std::string partial =
      platform::BackgroundTransferStore::folderFor(Downloader::kBackgroundID) + "/1.part";
  ASSERT_TRUE(pumpUntil([&] {
    std::error_code ignored;
    return fs::file_size(partial, ignored) > 64 * 1024 && !ignored;
  }));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(documentsListing(), Events{});

  // Started again.
  platform::resetForTests();
  platform::setContainerHome(container_.home());
  configure();
  platform::overrideDeploymentSettingForTests("UpdateServerHost", web_.url());
  int completionHandlerCalls = 0;
  downloader()->setBackgroundDownloadCompletionHandler([&] { ++completionHandlerCalls; });
  EXPECT_EQ(finalReport().back(), "complete");
  EXPECT_EQ(delegate_->finals, 1u);
  EXPECT_TRUE(pumpUntil([&] { return completionHandlerCalls == 1; }));
  EXPECT_EQ(documentsListing(), (Events{"zarbuto-20170315.db"}));
  EXPECT_TRUE(test::fileContents(documentsFile("zarbuto-20170315.db")) ==
              test::fileContents(guidePath));
  EXPECT_TRUE(platform::BackgroundTransferStore(Downloader::kBackgroundID).records().empty());
}

}  // namespace
