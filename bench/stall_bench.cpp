// Main-thread stalls of the whole app, on synthetic guides of 50,000 and 200,000 places.
//
// The app runs as the program runs it at a terminal: the real clock, the main run loop turning,
// its workers on their own threads; what a person does is a main-queue task (a tap, a key, a
// swipe). Every main-queue task is timed by itself (without the tasks that ran inside it), and for
// each scenario the program reports the longest single task, the sum of all tasks and the wall
// time of the scenario, beside the bare engine's time for the same SQL in the same run
// (DatabaseBaselines.h: no object, no wrapper, no lock, no cache).
//
// Scenarios, each in a data container of its own, after a restart of the program:
//   launch        the app launched with a guide whose side index is current, until the first
//                 screen shows its rows (baseline: every read the first screen makes, with one
//                 key derivation: FirstScreenReads.h)
//   launch-cold   the same without a side index (first launch with a new guide)
//   typing        right after the first screen: the places tab, the search button, and "cafete"
//                 typed one key every 120 ms, until the list shows the places found (baseline:
//                 the full-text query of each prefix and the province's filter statement)
//   typing-later  the same once the place table is loaded: the field cleared, "cafete" again
//   patch         while the places list is shown and scrolled every 100 ms, the downloader takes
//                 a patch of 10,000 statements from a local server (python3 -m http.server) and
//                 applies it, until the patched guide is in Documents (baseline: copy, statements,
//                 version, probe and quick check, move)
//   reload        what follows: until the screen shows the patched guide (baseline: opening it,
//                 side index rebuilt)
//   map           the first opening of the map of all places, from the side menu, until every
//                 pin is placed (baseline: the coordinates of every place)
//   copy-in       a guide copied into Documents on the walkthrough's copy-in page, until the app
//                 takes it (baseline: key, probe, quick check, opening statements, side index)
//   download      the info screen's update of a whole guide from the local server, from the hand
//                 over of the downloaded file until the info screen says it is in use (baseline:
//                 verification, quick check, opening statements, side index)
// Each scenario also names the code of its longest task (the type of the function the task ran).
// Guides are cached as the other benchmarks' are (BenchGuides.h).
// Run: stall_bench [--sizes 50000,200000] [--only SCENARIO[,SCENARIO…]]
#include <cxxabi.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AppProgram.h"
#include "BenchGuides.h"
#include "DatabaseBaselines.h"
#include "FirstScreenReads.h"
#include "ScenarioArguments.h"
#include "StaticServer.h"
#include "UpdateSite.h"
#include "app/AppDelegate.h"
#include "app/ZarbutoWindow.h"
#include "database/Restaurants.h"
#include "database/SearchText.h"
#include "guide/GuideBuilder.h"
#include "platform/device/DeviceInput.h"
#include "platform/device/ProgramArguments.h"
#include "platform/device/ScreenDump.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UIApplication.h"
#include "storyboards/AppStoryboards.h"
#include "ui/IconFont.h"
#include "updates/Downloader.h"
#include "updates/InstallUpdateMachinery.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;
using Steady = std::chrono::steady_clock;

constexpr const char* kWord = "cafete";
constexpr double kKeyInterval = 0.120;
constexpr double kScrollInterval = 0.100;
constexpr double kScenarioLimit = 600;  // seconds of wall time before a scenario gives up

double secondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

// What the main thread did during one scenario.
struct Stalls {
  double longest = 0;  // the longest single task
  double total = 0;    // all tasks together
  size_t tasks = 0;
  size_t overFrame = 0;  // tasks over 16.7 ms
  double wall = 0;       // the scenario from its start to its end
  double baseline = 0;   // the bare engine's time for the same SQL
  bool finished = true;
  std::string longestTask;  // the code of the longest task
};

// The readable name of a task's function type ("Restaurants::reload()::{lambda()#1}").
std::string taskName(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = status == 0 && name ? name : type.name();
  std::free(name);
  return out;
}

// Every main-queue task while it lives: when it ended and how long it took itself.
class Timeline final {
 public:
  Timeline() {
    platform::setMainTaskObserver([this](double own, double span, const std::type_info& type) {
      const Steady::time_point end = Steady::now();
      tasks_.push_back(
          {end - std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(span)),
           own, &type});
    });
  }
  ~Timeline() { platform::setMainTaskObserver({}); }
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;

  // The tasks that started from `from` and before `to`.
  Stalls between(Steady::time_point from, Steady::time_point to) const {
    Stalls out;
    for (const Task& task : tasks_) {
      if (task.start < from || task.start >= to) continue;
      if (task.seconds > out.longest) out.longestTask = taskName(*task.type);
      out.longest = std::max(out.longest, task.seconds);
      out.total += task.seconds;
      ++out.tasks;
      if (task.seconds > 1.0 / 60) ++out.overFrame;
    }
    out.wall = std::chrono::duration<double>(to - from).count();
    return out;
  }

 private:
  struct Task {
    Steady::time_point start;
    double seconds;
    const std::type_info* type;
  };
  std::vector<Task> tasks_;
};

// Notes the moment a file appears, from a thread of its own that looks every millisecond.
class FileWatch final {
 public:
  explicit FileWatch(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        if (fs::exists(path_)) {
          std::lock_guard lock(mutex_);
          seen_ = Steady::now();
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~FileWatch() {
    stop_ = true;
    thread_.join();
  }
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  std::optional<Steady::time_point> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::string path_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::optional<Steady::time_point> seen_;
  std::thread thread_;
};

// Runs the main loop in real time until `done` holds (checked every few milliseconds between
// tasks), or the limit passes. Returns whether `done` held.
bool runUntil(const std::function<bool()>& done, double limit = kScenarioLimit) {
  const Steady::time_point start = Steady::now();
  while (!done()) {
    if (secondsSince(start) > limit) return false;
    platform::advance(0.004);
  }
  return true;
}

// Runs the main loop in real time for `seconds`, calling `tick` every `interval` seconds as a
// main-queue task of its own (a person's input).
void runFor(double seconds, double interval, const std::function<void()>& tick) {
  const Steady::time_point start = Steady::now();
  double next = 0;
  while (secondsSince(start) < seconds) {
    if (tick && secondsSince(start) >= next) {
      platform::mainQueue().async(tick);
      next += interval;
    }
    platform::advance(0.004);
  }
}

// A person's input, as a main-queue task; run at once.
void input(std::function<void()> fn) {
  platform::mainQueue().async(std::move(fn));
  platform::runUntilIdle();
}

bool screenHas(const std::string& text) {
  return platform::dumpScreen().find(text) != std::string::npos;
}

void tapOrFail(const std::string& text) {
  platform::InputOutcome outcome;
  input([&] { outcome = platform::DeviceInput::tap(text); });
  if (!outcome) throw std::runtime_error("cannot tap \"" + text + "\": " + outcome.message);
}

class SizeRun final {
 public:
  SizeRun(int places, RunFolder& run) : places_(places), run_(run) {
    guide_ = cachedGuide(places);
    folder_ = run_.path() + "/" + std::to_string(places);
    fs::create_directories(folder_);
  }

  int places() const { return places_; }

  // A new data container whose Documents hold the guide (and, when `warmIndex`, a current side
  // index, made by opening the guide once with the bare engine).
  Home home(const std::string& name, bool withGuide, bool warmIndex) {
    const std::string root = folder_ + "/" + name;
    fs::remove_all(root);
    if (!withGuide) {
      fs::create_directories(root + "/Documents");
      return Home{root, ""};
    }
    Home home = makeHome(root, guide_);
    if (warmIndex) baseline::openGuide(home);
    return home;
  }

  Stalls launch(bool warmIndex) {
    Home h = home(warmIndex ? "launch" : "launch-cold", true, warmIndex);
    Stalls stalls;
    const baseline::FirstScreenReads reads = baseline::firstScreenReads(h);
    stalls.baseline = timeBaseline([&] {
      if (!warmIndex) fs::remove(h.indexPath());
      baseline::firstScreen(h, reads);
    });
    if (!warmIndex) fs::remove(h.indexPath());
    startProgram(h.root);
    measure(stalls, [&] {
      launchApp();
      return runUntil(firstScreenShown);
    });
    return stalls;
  }

  // Right after the first screen, and again once the place table is loaded.
  std::pair<Stalls, Stalls> typing() {
    Home h = home("typing", true, true);
    Stalls stalls;
    {
      baseline::OpenedGuide opened = baseline::openGuide(h);
      const baseline::LookupData lookup = baseline::loadLookupData(*opened.guide);
      const std::set<int64_t> municipalities = provinceMunicipalities(*opened.guide);
      stalls.baseline = timeBaseline([&] {
        for (size_t n = 1; n <= std::string(kWord).size(); ++n) {
          baseline::fullTextSearch(*opened.index,
                                   search_text::matchExpression(std::string(kWord).substr(0, n)));
          baseline::filter(*opened.guide, lookup, municipalities, {}, {});
        }
      });
    }
    startProgram(h.root);
    launchApp();
    if (!runUntil(firstScreenShown)) throw std::runtime_error("no first screen");
    const auto typeWord = [] {
      for (char c : std::string(kWord)) {
        input([c] { platform::DeviceInput::type(std::string(1, c)); });
        runFor(kKeyInterval, 0, {});
      }
      return runUntil([] {
        return screenHas(std::string("field \"") + kWord + "\"") && screenHas("row [0,0]") &&
               platform::pendingMainTasks() == 0;
      });
    };
    measure(stalls, [&] {
      tapOrFail("Places");
      tapOrFail(IconFont::search);
      return typeWord();
    });
    Stalls later = stalls;
    input([] { platform::DeviceInput::clear(); });
    runUntil([] { return Restaurants::shared()->hasPlaceTable(); });
    runFor(0.5, 0, {});
    measure(later, typeWord);
    return {stalls, later};
  }

  // The patch and the reload after it, as two records.
  std::pair<Stalls, Stalls> patch() {
    Home h = home("patch", true, true);
    const std::string site = updateSite(guide_, places_, folder_, true);
    const std::string patchFile = folder_ + "/" + guide::patchFileName(kVersionDate, kPatchedDate);
    StaticServer server(site);
    pointSiteAt(site, server.url());
    setenv("ZARBUTO_UPDATE_SERVER_HOST", server.url().c_str(), 1);
    setenv("ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword, 1);

    // The baselines: the patch on a copy of the container, then opening the patched guide.
    Home b = home("patch-baseline", true, true);
    Stalls patchStalls;
    Stalls reloadStalls;
    const std::string baselinePatch = b.support() + "/" + fs::path(patchFile).filename().string();
    Home patched{b.root, b.documents() + "/zarbuto-" + kPatchedDate + ".db"};
    patchStalls.baseline = timeBaseline(
        [&] {
          if (!baseline::applyPatch(b, baselinePatch))
            throw std::runtime_error("the bare engine cannot apply the patch");
        },
        [&] {
          fs::remove(patched.guidePath);
          fs::copy_file(patchFile, baselinePatch, fs::copy_options::overwrite_existing);
        });
    reloadStalls.baseline = timeBaseline([&] { baseline::openGuide(patched); },
                                         [&] { fs::remove(patched.indexPath()); });

    startProgram(h.root);
    launchApp();
    if (!runUntil(firstScreenShown)) throw std::runtime_error("no first screen");
    tapOrFail("Places");
    runUntil([] { return screenHas("row [0,0]"); });
    const std::string installed = h.documents() + "/zarbuto-" + kPatchedDate + ".db";
    bool up = true;
    const auto scroll = [&up] {
      platform::DeviceInput::swipe("", up ? platform::UISwipeGestureRecognizerDirection::up
                                          : platform::UISwipeGestureRecognizerDirection::down);
      up = !up;
    };
    // The patch ends when the patched guide is in Documents; what follows is the reload.
    Timeline timeline;
    FileWatch watch(installed);
    const Steady::time_point start = Steady::now();
    input([] { Downloader::shared()->checkForUpdate(); });
    const bool finished = runScrolling(scroll, [&] {
      return watch.seen() && !fs::exists(h.guidePath) && platform::pendingMainTasks() == 0 &&
             Restaurants::shared()->databasePath() == installed && Restaurants::shared()->ready();
    });
    const Steady::time_point end = Steady::now();
    const Steady::time_point moved = watch.seen().value_or(end);
    patchStalls = withBaseline(timeline.between(start, moved), patchStalls.baseline, finished);
    reloadStalls = withBaseline(timeline.between(moved, end), reloadStalls.baseline, finished);
    unsetenv("ZARBUTO_UPDATE_SERVER_HOST");
    unsetenv("ZARBUTO_PATCH_ARCHIVE_PASSWORD");
    return {patchStalls, reloadStalls};
  }

  Stalls map() {
    Home h = home("map", true, true);
    Stalls stalls;
    int64_t pins = 0;  // every place with both coordinates
    {
      RawDatabase db(h.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
      db.query(
          "SELECT count(*) FROM restaurants WHERE latitud IS NOT NULL AND longitud IS NOT NULL", {},
          [&](sqlite3_stmt* row) { pins = sqlite3_column_int64(row, 0); });
    }
    const std::string placed = ": " + std::to_string(pins) + " pins";
    stalls.baseline = timeBaseline([&] {
      baseline::Sink sink;
      h.enter();
      RawDatabase db(h.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
      db.query(
          "SELECT id,latitud,longitud FROM restaurants WHERE latitud IS NOT NULL AND "
          "longitud IS NOT NULL ORDER BY id",
          {}, [&](sqlite3_stmt* row) { sink.add(sqlite3_column_int64(row, 0)); });
    });
    startProgram(h.root);
    launchApp();
    if (!runUntil(firstScreenShown)) throw std::runtime_error("no first screen");
    measure(stalls, [&] {
      tapOrFail(IconFont::menu);
      tapOrFail("Map");
      return runUntil([&] { return screenHas(placed) && platform::pendingMainTasks() == 0; });
    });
    return stalls;
  }

  Stalls copyIn() {
    Home h = home("copy-in", false, false);
    Home b = home("copy-in-baseline", true, false);
    Stalls stalls;
    stalls.baseline = timeBaseline(
        [&] {
          {
            RawDatabase db(b.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
            db.query("PRAGMA quick_check", {}, [](sqlite3_stmt*) {});
          }
          baseline::openGuide(b);
        },
        [&] { fs::remove(b.indexPath()); });
    startProgram(h.root);
    launchApp();
    runUntil([] { return screenHas("Copy it in with file sharing"); });
    tapOrFail("Copy it in with file sharing");
    measure(stalls, [&] {
      input([&] {
        std::error_code linkError;
        fs::create_hard_link(guide_, h.documents() + "/zarbuto-" + kVersionDate + ".db", linkError);
        if (linkError) throw std::runtime_error("cannot link the guide in");
      });
      return runUntil([] { return screenHas("button \"Start\""); });
    });
    return stalls;
  }

  Stalls download() {
    Home h = home("download", true, true);
    const std::string site = updateSite(guide_, places_, folder_, false);
    const std::string newer = folder_ + "/newer.db";
    StaticServer server(site);
    pointSiteAt(site, server.url());
    setenv("ZARBUTO_UPDATE_SERVER_HOST", server.url().c_str(), 1);

    Home b = home("download-baseline", true, true);
    fs::copy_file(newer, b.documents() + "/zarbuto-" + kPatchedDate + ".db");
    Home installedBaseline{b.root, b.documents() + "/zarbuto-" + kPatchedDate + ".db"};
    Stalls stalls;
    stalls.baseline = timeBaseline(
        [&] {
          {
            RawDatabase db(installedBaseline.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
            db.query("SELECT id FROM price_ranks LIMIT 1", {}, [](sqlite3_stmt*) {});
            db.query("SELECT val FROM extras WHERE key = 'version_date'", {}, [](sqlite3_stmt*) {});
            db.query("PRAGMA quick_check", {}, [](sqlite3_stmt*) {});
          }
          baseline::openGuide(installedBaseline);
        },
        [&] { fs::remove(installedBaseline.indexPath()); });

    startProgram(h.root);
    launchApp();
    if (!runUntil(firstScreenShown)) throw std::runtime_error("no first screen");
    tapOrFail(IconFont::menu);
    tapOrFail("Information");
    runUntil([] { return screenHas("button \"Update\""); }, 60);
    const std::string arrived = h.documents() + "/zarbuto-" + kPatchedDate + ".db";
    // The download itself is not this scenario's: it starts once the file is in Documents.
    Timeline timeline;
    FileWatch watch(arrived);
    input([] { platform::DeviceInput::tap("Update"); });
    const bool finished = runUntil([&] {
      return watch.seen() && Restaurants::shared()->databasePath() == arrived &&
             screenHas("The guide is up to date") && platform::pendingMainTasks() == 0;
    });
    const Steady::time_point end = Steady::now();
    stalls =
        withBaseline(timeline.between(watch.seen().value_or(end), end), stalls.baseline, finished);
    unsetenv("ZARBUTO_UPDATE_SERVER_HOST");
    return stalls;
  }

 private:
  // The municipalities of province 1, read with the bare engine.
  static std::set<int64_t> provinceMunicipalities(RawDatabase& db) {
    std::set<int64_t> out;
    db.query("SELECT id FROM counties WHERE state_id = 1", {},
             [&](sqlite3_stmt* row) { out.insert(sqlite3_column_int64(row, 0)); });
    return out;
  }

  static Stalls withBaseline(Stalls stalls, double baseline, bool finished) {
    stalls.baseline = baseline;
    stalls.finished = finished;
    return stalls;
  }

  // Wall time of `body`, best of three (the file system's caches warm).
  static double timeBaseline(const std::function<void()>& body,
                             const std::function<void()>& prepare = {}) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
      if (prepare) prepare();
      const Steady::time_point start = Steady::now();
      body();
      best = std::min(best, secondsSince(start));
    }
    return best;
  }

  bool runScrolling(const std::function<void()>& scroll, const std::function<bool()>& done) {
    const Steady::time_point start = Steady::now();
    double next = 0;
    while (!done()) {
      if (secondsSince(start) > kScenarioLimit) return false;
      if (secondsSince(start) >= next) {
        platform::mainQueue().async(scroll);
        next += kScrollInterval;
      }
      platform::advance(0.004);
    }
    return true;
  }

  // Times the main thread while `body` runs; its baseline is kept.
  void measure(Stalls& stalls, const std::function<bool()>& body) {
    Timeline timeline;
    const Steady::time_point start = Steady::now();
    const bool finished = body();
    const double baseline = stalls.baseline;
    stalls = timeline.between(start, Steady::now());
    stalls.baseline = baseline;
    stalls.finished = finished;
  }

  int places_;
  RunFolder& run_;
  std::string guide_;
  std::string folder_;
};

std::string milliseconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = ScenarioArguments::read(argc, argv);
  if (!args) return 2;
  const std::vector<int>& sizes = args->sizes;
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  platform::makeCurrentThreadMain();
  auto wanted = [&](const char* name) { return args->wanted(name); };

  RunFolder run;
  std::vector<std::pair<std::string, Stalls>> rows;
  for (int places : sizes) {
    SizeRun size(places, run);
    const std::string n = "/" + std::to_string(places);
    auto add = [&](const std::string& name, const Stalls& stalls) {
      rows.emplace_back(name + n, stalls);
      std::fprintf(stderr, "%s%s: longest %s (%s), total %s, wall %s, baseline %s%s\n",
                   name.c_str(), n.c_str(), milliseconds(stalls.longest).c_str(),
                   stalls.longestTask.c_str(), milliseconds(stalls.total).c_str(),
                   milliseconds(stalls.wall).c_str(), milliseconds(stalls.baseline).c_str(),
                   stalls.finished ? "" : " (unfinished)");
    };
    try {
      if (wanted("launch")) add("launch", size.launch(true));
      if (wanted("launch-cold")) add("launch-cold", size.launch(false));
      if (wanted("typing") || wanted("typing-later")) {
        auto [now, later] = size.typing();
        add("typing", now);
        add("typing-later", later);
      }
      if (wanted("patch") || wanted("reload")) {
        auto [patch, reload] = size.patch();
        add("patch", patch);
        add("reload", reload);
      }
      if (wanted("map")) add("map", size.map());
      if (wanted("copy-in")) add("copy-in", size.copyIn());
      if (wanted("download")) add("download", size.download());
    } catch (const std::exception& error) {
      std::fprintf(stderr, "stall_bench: %d places: %s\n", places, error.what());
      platform::resetForTests();
      return 1;
    }
  }
  platform::resetForTests();

  std::printf(
      "\n| scenario | longest main-thread task | tasks over 16.7 ms | main-thread total | wall "
      "| bare engine | the longest task's code |\n|---|---:|---:|---:|---:|---:|---|\n");
  for (const auto& [name, s] : rows) {
    std::printf("| %s%s | %s | %zu of %zu | %s | %s | %s | `%s` |\n", name.c_str(),
                s.finished ? "" : " (unfinished)", milliseconds(s.longest).c_str(), s.overFrame,
                s.tasks, milliseconds(s.total).c_str(), milliseconds(s.wall).c_str(),
                milliseconds(s.baseline).c_str(), s.longestTask.c_str());
  }
  return 0;
}
