// The app in this process, started as the program starts it, for tests that serve it update
// sites: each run is a launch of the app on its data container (the platform's state reset
// before it), driven by the program's own commands on the manual clock, and ended as the program
// ends, its work stopped and waited for. serveFolder routes a site's folder on a cpp-httplib
// server on 127.0.0.1, as a static web server serves it.
// Header-only: it needs the whole app, which only the programs that use it link.
// Thread contract: the test's thread; one app at a time in a process.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/AppLaunch.h"
#include "core/ScreenWork.h"
#include "core/SharedQueue.h"
#include "database/AppEnding.h"
#include "database/Restaurants.h"
#include "platform/device/CommandSession.h"
#include "platform/device/IconNames.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/foundation/WorkerActivity.h"
#include "storyboards/AppStoryboards.h"
#include "support/GuideFixture.h"
#include "support/TempDir.h"
#include "support/TestHTTPServer.h"
#include "ui/IconFont.h"
#include "updates/InstallUpdateMachinery.h"

namespace test {

// The app in this process, started as the program starts it.
class SiteApp final {
 public:
  // `home`: the data container; `server`: the update server's host setting; `password`: the
  // patch archive password the site's archives are made with; `beforeLaunch` runs after the
  // platform is reset for each run, right before the app launches (what the network offers at
  // that launch, such as a local update server's announcement).
  SiteApp(std::string home, std::string server, std::string password,
          std::function<void()> beforeLaunch = {})
      : home_(std::move(home)),
        server_(std::move(server)),
        password_(std::move(password)),
        beforeLaunch_(std::move(beforeLaunch)) {}

  // Starts the app, runs the script's commands and lets every piece of its work end, as the
  // program does with a script; what it printed.
  std::string run(const std::string& script) {
    start();
    std::ostringstream out;
    platform::CommandSession session(background());
    session.start(out);
    std::istringstream in(script);
    session.runScript(in, out);
    end();
    return out.str();
  }

  std::shared_ptr<Restaurants> restaurants() const { return Restaurants::shared(); }

 private:
  void start() const {
    platform::resetForTests();
    platform::useManualClock();
    platform::setContainerHome(home_);
    platform::overrideDeploymentSettingForTests("GuideKey", test::kTestGuideKey);
    platform::overrideDeploymentSettingForTests("UpdateServerHost", server_);
    platform::overrideDeploymentSettingForTests("PatchArchivePassword", password_);
    std::vector<platform::IconGlyph> icons;
    for (const IconFont::Named& icon : IconFont::kNamed)
      icons.push_back({icon.glyph, icon.name, icon.shownAt});
    platform::setIconFont(IconFont::kFace, std::move(icons));
    auto engine = std::make_shared<std::mt19937>(7);
    platform::setRandomSource([engine](uint32_t upper) -> uint32_t {
      return upper == 0 ? 0 : std::uniform_int_distribution<uint32_t>(0, upper - 1)(*engine);
    });
    registerAppStoryboards();
    installUpdateMachinery();
    if (beforeLaunch_) beforeLaunch_();
    launchApp();
  }

  // The end of the run: its work stops and is waited for before anything it uses goes.
  static void end() {
    AppEnding::begin();
    Restaurants::shared()->waitForBackgroundWork();
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    platform::runUntilIdle();
  }

  static platform::BackgroundWork background() {
    platform::BackgroundWork work;
    work.waitForAll = true;
    work.waitUntilFinished = [](double seconds, const std::set<uint64_t>& passedOver) {
      return platform::waitUntilActivitiesSettle(seconds, passedOver);
    };
    work.underWay = [] { return platform::activitiesUnderWay(); };
    work.scriptWorkLimit = 240;
    work.answerWork = {{std::string(ScreenWork::kPlaces), "the list of places"}};
    return work;
  }

  std::string home_;
  std::string server_;
  std::string password_;
  std::function<void()> beforeLaunch_;
};

// Routes every file of the site's folder on the server, and answers 404 for what is gone.
inline void serveFolder(test::TestHTTPServer& server, const std::string& folder,
                        std::set<std::string>& routed) {
  std::set<std::string> now;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = "/" + std::filesystem::relative(entry.path(), folder).string();
    test::TestHTTPServer::Answer answer;
    answer.file = entry.path().string();
    if (path == "/ios/last.txt") {
      answer.file.clear();
      answer.body = test::fileContents(entry.path().string());
      answer.contentType = "text/plain";
    }
    server.route(path, answer);
    now.insert(path);
  }
  for (const std::string& path : routed) {
    if (!now.contains(path)) server.route(path, 404, "gone");
  }
  routed = std::move(now);
}

}  // namespace test
