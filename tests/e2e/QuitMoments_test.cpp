// The app's end at moments of its background work, as a person at a pipe ends it (`quit`, or the
// end of the input), with the real programs: `zarbuto` typed into on the real clock, guides
// served by `python3 -m http.server`. The kinds of work: the first guide's download and install,
// a whole guide's update and install, a patch, a copy-in, the update check at launch, the side
// index built at launch, the pictures of the first screen.
//
// After each run: the program ended by itself with status 0 and no sanitizer's report; nothing
// was written outside its data container (its working folder, its temporary folder and the
// folder around the container stay as they were); and the next launch (a script) is whole: it
// comes up on the guide whenever one is in Documents, and once its work is done the container
// holds one sound guide (or none, when none came) and no debris.
//
// The generator draws the kind of work and the moment from a seed: seed S does kind (S - 1) mod 7,
// and quits after a number of answers, a moment of real time, or (for a guide's download) as the
// guide lands in Documents, by `quit`, by the end of the input, or by a signal a terminal sends
// (SIGINT, SIGTERM, SIGHUP: the app's end, then the status 128 + N). ctest runs seeds 1 to 7;
// ZARBUTO_QUIT_SEEDS=N and ZARBUTO_QUIT_FIRST=S run N seeds from S (`make seeds-quits`). Every
// seed that once failed stays in SeedsThatOnceFailed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"
#include "support/ContainerDebris.h"
#include "support/GuideFixture.h"
#include "support/Patience.h"
#include "support/ProgramSession.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kQuitArchivePassword = "qu1t-Arch1ve-pw";
constexpr const char* kQuitOldGuide = "zarbuto-20170301.db";
constexpr const char* kQuitNewGuide = "zarbuto-20170315.db";
// Places of the generator's guides: enough that installing one, checking it and building its
// side index take moments a quit can fall into.
constexpr int kQuitPlaces = 5000;
// Places of the guides of the row (it had 50,000): enough that the install of a whole
// update still reads the new guide (its checks) for a while after it lands in Documents, in
// either build.
constexpr int kInstallPlaces = 20000;
// A run of the app, or of the next launch, that goes on this long has hung.
constexpr double kQuitRunLimit = 300;

// Which site serves the updates.
enum class QuitSite { whole, patch };

// A kind of background work: the container it starts from, the site, and what a person types
// to start it.
struct QuitWork {
  const char* name;
  bool guideInDocuments;
  QuitSite site;
  std::vector<std::string> commands;
  // Answers after the commands that the moment may wait for.
  int maxAnswers;
  // The guide whose arrival in Documents may be the moment (empty: none).
  const char* arrival;
};

// The guides, the patch and the two sites, made once for the test program; the sites' servers
// start when first needed.
class QuitWorld final {
 public:
  // The world of guides of `places` places.
  static QuitWorld& get(int places = kQuitPlaces) {
    static std::map<int, std::unique_ptr<QuitWorld>> worlds;
    std::unique_ptr<QuitWorld>& world = worlds[places];
    if (!world) world.reset(new QuitWorld(places));
    return *world;
  }

  const std::string& oldGuide() const { return oldGuide_; }
  const std::string& newGuide() const { return newGuide_; }
  std::string url(QuitSite site) {
    test::StaticWebServer& server = site == QuitSite::whole ? whole_ : patch_;
    bool& started = site == QuitSite::whole ? wholeStarted_ : patchStarted_;
    if (!started) started = server.start();
    return started ? server.url() : "";
  }
  const std::string& error() const { return error_; }

  std::vector<QuitWork> works() const {
    return {
        {"the first guide's download and install",
         false,
         QuitSite::whole,
         {"tap Download the guide"},
         12,
         kQuitNewGuide},
        {"a whole guide's update and install",
         true,
         QuitSite::whole,
         {"tap [menu]", "tap Information", "tap Update"},
         12,
         kQuitNewGuide},
        {"a patch", true, QuitSite::patch, {"tap [menu]", "tap Information", "tap Update"}, 12, ""},
        {"a copy-in",
         false,
         QuitSite::whole,
         {"tap Copy it in with file sharing", "copy-in " + newGuide_},
         6,
         ""},
        {"the update check at launch", true, QuitSite::whole, {}, 3, ""},
        {"the side index built at launch",
         true,
         QuitSite::whole,
         {"tap [search]", "type ca"},
         6,
         ""},
        {"the first screen's pictures", true, QuitSite::whole, {"swipe up", "swipe up"}, 4, ""},
    };
  }

 private:
  explicit QuitWorld(int places)
      : places_(places), whole_(files_.file("whole")), patch_(files_.file("patch")) {
    // The guides and the patch are made once for a ctest run (in the folder it names, which the
    // other cases' processes share), else once for the test program.
    const char* shared = std::getenv("ZARBUTO_TEST_FIXTURES");
    const std::string folder = shared != nullptr && *shared != '\0'
                                   ? std::string(shared) + "/quit-moments-" + std::to_string(places)
                                   : files_.path();
    fs::create_directories(folder);
    const int lock = ::open((folder + "/made.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);  // released when closed
    make(folder);
    if (lock >= 0) ::close(lock);
    if (!error_.empty()) return;
    const std::string patch = folder + "/update-20170301-20170315.db";
    for (auto [site, patches] : {std::pair{&whole_, std::vector<std::string>{}},
                                 std::pair{&patch_, std::vector<std::string>{patch}}}) {
      const std::string folder = site == &whole_ ? files_.file("whole") : files_.file("patch");
      if (!guide::publishUpdateFolder(newGuide_, folder, site->url(), patches,
                                      std::string(test::kTestGuideKey),
                                      std::string(kQuitArchivePassword), nullptr, &error_)) {
        return;
      }
    }
  }

  // The guides and the patch in `folder`, made whole there unless they are.
  void make(const std::string& folder) {
    oldGuide_ = folder + "/" + kQuitOldGuide;
    newGuide_ = folder + "/" + kQuitNewGuide;
    const std::string patch = folder + "/update-20170301-20170315.db";
    if (fs::exists(oldGuide_) && fs::exists(newGuide_) && fs::exists(patch)) return;
    guide::SyntheticOptions options;
    options.places = places_;
    if (!guide::buildSyntheticGuide(options, oldGuide_, std::string(test::kTestGuideKey),
                                    &error_)) {
      return;
    }
    options.seed = 2;
    options.versionDate = "20170315";
    if (!guide::buildSyntheticGuide(options, newGuide_, std::string(test::kTestGuideKey),
                                    &error_)) {
      return;
    }
    // A patch of one statement a place, so that applying it takes a while.
    std::vector<std::string> statements;
    for (int id = 1; id <= places_; ++id) {
      statements.push_back("UPDATE restaurants SET name = name || ' II' WHERE id = " +
                           std::to_string(id));
    }
    statements.push_back("UPDATE extras SET val='20170315' WHERE key='version_date'");
    guide::buildPatch(statements, patch, &error_);
  }

  const int places_;
  test::TempDir files_;
  std::string oldGuide_;
  std::string newGuide_;
  test::StaticWebServer whole_;
  test::StaticWebServer patch_;
  bool wholeStarted_ = false;
  bool patchStarted_ = false;
  std::string error_;
};

// When the person ends the app.
struct QuitMoment {
  enum class Kind { afterAnswers, afterSleep, atArrival } kind = Kind::afterAnswers;
  int answers = 0;          // `screen` answers first (after the arrival, for atArrival)
  int sleepMs = 0;          // afterSleep: real time after the commands were typed
  bool endOfInput = false;  // the end of the input instead of `quit`
  int signal = 0;           // a signal (SIGINT, SIGTERM, SIGHUP) instead of `quit`

  std::string describe() const {
    std::string text = kind == Kind::atArrival    ? "at the guide's arrival in Documents, then "
                       : kind == Kind::afterSleep ? std::to_string(sleepMs) + " ms after typing, "
                                                  : "";
    text += std::to_string(answers) + " answers, then ";
    if (signal != 0)
      return text + (signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    return text + (endOfInput ? "the end of the input" : "quit");
  }
};

// What a sanitizer reports.
bool sanitizerReported(const std::string& err) {
  for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                           "runtime error:", "WARNING: ThreadSanitizer"}) {
    if (err.find(mark) != std::string::npos) return true;
  }
  return false;
}

// The names of the guide files in a container's Documents.
std::vector<std::string> quitGuides(const std::string& home) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(home + "/Documents", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("zarbuto") && name.ends_with(".db")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The entries of a folder, by name.
std::vector<std::string> quitEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class QuitMomentsTest : public ::testing::Test {
 protected:
  // One run: the work started and ended at the moment, then the checks and the next launch.
  void quitDuring(const QuitWork& work, const QuitMoment& moment,
                  QuitWorld& world = QuitWorld::get()) {
    SCOPED_TRACE(std::string(work.name) + ", " + moment.describe());
    ASSERT_EQ(world.error(), "");
    const std::string url = world.url(work.site);
    ASSERT_FALSE(url.empty()) << "python3 -m http.server did not start";
    test::TempDir scratch;
    const std::string home = scratch.file("home");
    const std::string working = scratch.file("work");
    const std::string temporary = scratch.file("tmp");
    fs::create_directories(working);
    fs::create_directories(temporary);
    if (work.guideInDocuments) {
      fs::create_directories(home + "/Documents");
      fs::copy_file(world.oldGuide(), home + "/Documents/" + kQuitOldGuide);
    }
    const std::vector<std::pair<std::string, std::string>> environment = {
        {"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
        {"ZARBUTO_BUNDLE", test::sourceDir() + "/resources"},
        {"ZARBUTO_UPDATE_SERVER_HOST", url},
        {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kQuitArchivePassword},
        {"TMPDIR", temporary}};

    test::ProgramResult run;
    {
      test::ProgramSession app({programPath(), {"--home", home}, environment, working});
      ASSERT_TRUE(app.started());
      std::string typed;
      for (const std::string& command : work.commands) typed += command + "\n";
      if (moment.kind == QuitMoment::Kind::atArrival) {
        app.type(typed);
        typed.clear();
        const std::string arrived = home + "/Documents/" + work.arrival;
        const auto giveUp = std::chrono::steady_clock::now() + test::kThreadWait;
        while (!fs::exists(arrived) && std::chrono::steady_clock::now() < giveUp)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
      } else if (moment.kind == QuitMoment::Kind::afterSleep) {
        app.type(typed);
        typed.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(moment.sleepMs));
      }
      for (int i = 0; i < moment.answers; ++i) typed += "screen\n";
      if (!moment.endOfInput && moment.signal == 0) typed += "quit\n";
      app.type(typed);
      // A signal comes as the answers are typed, once the app runs (its launch screen is out:
      // before its entry runs, a program has no say in what a signal does), and ends the session
      // as quit would.
      if (moment.signal != 0) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (app.outputSoFar().find("window ") == std::string::npos &&
               std::chrono::steady_clock::now() < giveUp)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        app.sendSignal(moment.signal);
        // The input stays open: the signal alone ends the session (the end of input would race
        // it).
        run = app.awaitEnd(kQuitRunLimit);
      } else {
        run = app.finish(kQuitRunLimit);
      }
    }
    EXPECT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.signal, 0) << run.err;
    // A signal's end is the shell's status for it.
    EXPECT_EQ(run.exitCode, moment.signal != 0 ? 128 + moment.signal : 0) << run.err;
    EXPECT_FALSE(sanitizerReported(run.err)) << run.err;
    // Nothing outside the container.
    EXPECT_EQ(quitEntries(scratch.path()), (std::vector<std::string>{"home", "tmp", "work"}));
    EXPECT_EQ(quitEntries(working), std::vector<std::string>{});
    EXPECT_EQ(quitEntries(temporary), std::vector<std::string>{});

    nextLaunch(home, environment, working, temporary);
    EXPECT_EQ(quitEntries(working), std::vector<std::string>{});
    EXPECT_EQ(quitEntries(temporary), std::vector<std::string>{});
  }

  // The next launch, as a script: it comes up on the guide whenever one is in Documents, takes
  // up what the run left (a transfer, a pending patch), and leaves one sound guide and no debris.
  void nextLaunch(const std::string& home,
                  const std::vector<std::pair<std::string, std::string>>& environment,
                  const std::string& working, const std::string& temporary) {
    const std::vector<std::string> before = quitGuides(home);
    // With a guide, the info screen hears of a guide a transfer of the run installs meanwhile,
    // and opens it.
    const std::string script = scripts_.file("next-launch-" + std::to_string(++launches_));
    std::ofstream(script) << (before.empty() ? "screen\n"
                                             : "screen\ntap [menu]\ntap Information\n");
    test::ProgramResult launch;
    {
      test::ProgramSession app({programPath(),
                                {"--home", home, "--script", script, "--work-limit", "240"},
                                environment,
                                working});
      ASSERT_TRUE(app.started());
      launch = app.finish(kQuitRunLimit);
    }
    SCOPED_TRACE("the next launch");
    EXPECT_FALSE(launch.timedOut) << launch.err;
    EXPECT_EQ(launch.signal, 0) << launch.err;
    EXPECT_EQ(launch.exitCode, 0) << launch.out << launch.err;
    EXPECT_FALSE(sanitizerReported(launch.err)) << launch.err;
    const std::string first = launch.out.substr(0, launch.out.find('\n'));
    if (!before.empty()) {
      EXPECT_EQ(first, "window SideMenuContainer status bar light") << launch.out;
    } else {
      EXPECT_EQ(first, "window WTPage1ViewController status bar light") << launch.out;
    }
    const std::vector<std::string> after = quitGuides(home);
    EXPECT_LE(after.size(), 1u);
    if (!before.empty()) {
      EXPECT_EQ(after.size(), 1u);
    }
    if (!after.empty()) {
      EXPECT_TRUE(test::guideIsSound(home + "/Documents/" + after.front())) << after.front();
      if (!before.empty()) {
        EXPECT_GE(after.front(), before.back());
      }
    }
    EXPECT_EQ(test::containerDebris(home), std::vector<std::string>{});
    (void)temporary;
  }

  // What seed S draws; without `signals`, as seeds drew before a signal could end a run.
  static std::pair<QuitWork, QuitMoment> draw(uint64_t seed, bool signals = true) {
    const std::vector<QuitWork> works = QuitWorld::get().works();
    const QuitWork work = works[(seed - 1) % works.size()];
    std::mt19937_64 random(seed);
    auto below = [&](uint64_t bound) { return static_cast<int>(random() % bound); };
    QuitMoment moment;
    const int how = below(3);
    if (how == 0 && work.arrival[0] != '\0') {
      moment.kind = QuitMoment::Kind::atArrival;
      moment.answers = below(4);
    } else if (how == 1) {
      moment.kind = QuitMoment::Kind::afterSleep;
      moment.sleepMs = below(1500);
      moment.answers = below(2);
    } else {
      moment.answers = below(work.maxAnswers + 1);
    }
    moment.endOfInput = below(4) == 0;
    if (signals && !moment.endOfInput && below(2) == 0) {
      constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
      moment.signal = kSignals[below(3)];
    }
    return {work, moment};
  }

  static std::string programPath() { return test::binaryDir() + "/bin/zarbuto"; }

  test::TempDir scripts_;
  int launches_ = 0;
};

uint64_t quitSetting(const char* name, uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

// The row of the issue: the first guide's download ends, and the person quits (or the input
// ends) as its install runs: as the guide lands in Documents, or an answer or two later. And the
// same for a whole guide's update, whose install checks the new guide throughout.
TEST_F(QuitMomentsTest, TheEndAsTheNewGuideIsInstalled) {
  QuitWorld& world = QuitWorld::get(kInstallPlaces);
  const std::vector<QuitWork> works = world.works();
  for (const QuitWork& work : {works[0], works[1]}) {
    for (const auto& [answers, endOfInput] : {std::pair{0, false}, {1, true}, {2, false}}) {
      quitDuring(work, {QuitMoment::Kind::atArrival, answers, 0, endOfInput}, world);
      if (HasFatalFailure()) return;
    }
  }
}

// Random moments of each kind of work (see the top of the file).
TEST_F(QuitMomentsTest, RandomMomentsOfEachKindOfWork) {
  const uint64_t count = quitSetting("ZARBUTO_QUIT_SEEDS", 7);
  const uint64_t first = quitSetting("ZARBUTO_QUIT_FIRST", 1);
  for (uint64_t seed = first; seed < first + count; ++seed) {
    const auto [work, moment] = draw(seed);
    std::cerr << "seed " << seed << ": " << work.name << ", " << moment.describe() << "\n";
    SCOPED_TRACE("seed " + std::to_string(seed));
    quitDuring(work, moment);
    if (HasFatalFailure()) return;
  }
}

// Every seed that once failed, with what it found.
TEST_F(QuitMomentsTest, SeedsThatOnceFailed) {
  const std::vector<uint64_t> seeds = {
      // A whole update's install, ended by the end of the input: before the app's end stopped
      // its workers, the session's thread read the settings the process's clean-up had freed
      // (the sanitizer build: heap-use-after-free in Downloader::state).
      16,
      // A whole update whose patch the server did not have, quit before the app heard of its
      // 404: at the next launch the session handed that transfer over before the downloader had
      // kept the session, and starting the whole guide's transfer called through a null pointer
      // (the sanitizer build's report; a crash in the plain build).
      1045,
  };
  for (const uint64_t seed : seeds) {
    const auto [work, moment] = draw(seed, /*signals=*/false);
    SCOPED_TRACE("seed " + std::to_string(seed));
    quitDuring(work, moment);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
