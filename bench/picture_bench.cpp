// Guide pictures that cost a decoder the most: what one costs alone, and what it does to a launch.
//
// decode   libjpeg-turbo through the app's decoder (ImageDecoding.h) on 16-megapixel JPEGs made
//          here: a baseline picture (the baseline: the most any picture should cost), a real
//          progressive one of 10 scans, and progressive ones of 480 and 2,080 near-empty scans
//          (each scan makes a decoder go over all the blocks of its component). Median of
//          three decodes each, and whether the picture decoded.
// launch   the app launched as the program launches it (real clock, the main run loop turning,
//          its workers on their threads) on a synthetic guide of 50,000 places with one
//          promotion per province, its picture the featured row on the first screen. The
//          guide with an ordinary picture there is the baseline; the same guide with each
//          16-megapixel picture above instead is set beside it. Each launch is the second on
//          its data container (the first built the side index). Figures: the first screen
//          (from the launch to the discover list showing its first row), the longest single
//          main-thread task until then, and "settled" (until the work of every queue has ended
//          and the featured picture is shown or refused); median of three launches.
// Run: picture_bench [--places N] [--runs N]
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AppProgram.h"
#include "BenchGuides.h"
#include "core/SharedQueue.h"
#include "guide/Picture.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/uikit/ImageDecoding.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;
using Steady = std::chrono::steady_clock;

constexpr int kSide = 4000;  // 16 megapixels

double since(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string ms(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f ms", seconds * 1000);
  return text;
}

struct Picture {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<Picture> pictures() {
  std::vector<Picture> out;
  for (const auto& [name, scans] : std::vector<std::pair<std::string, int>>{
           {"baseline JPEG", 0},
           {"progressive (libjpeg's 10 scans)", guide::kStandardProgression},
           {"480 scans", 480},
           {"2,080 scans", 2080}}) {
    std::fprintf(stderr, "making the 16-megapixel %s ...\n", name.c_str());
    out.push_back({name, guide::makeJpeg(kSide, kSide, 0x336699, 0, 0, scans)});
  }
  return out;
}

// --- decode ---

struct DecodeFigure {
  double seconds = 0;
  bool decoded = false;
};

DecodeFigure decodeFigure(const std::vector<uint8_t>& bytes, int runs) {
  std::vector<double> times;
  bool decoded = false;
  for (int i = 0; i < runs; ++i) {
    const Steady::time_point start = Steady::now();
    decoded = platform::decodeImage(bytes).has_value();
    times.push_back(since(start));
  }
  return {median(times), decoded};
}

// --- launch ---

struct LaunchFigure {
  double firstScreen = 0;
  double longestTask = 0;  // until the first screen
  double settled = 0;
};

// The guide at `path` with every promotion's picture replaced by `picture` (one promotion per
// province: the featured row of the province shown first).
void feature(const std::string& path, const std::vector<uint8_t>& picture) {
  RawDatabase db(path, SQLITE_OPEN_READWRITE, kBenchGuideKey);
  sqlite3_stmt* statement = nullptr;
  if (!db.ok() || sqlite3_prepare_v2(db.handle(), "UPDATE restaurants_promoted SET data = ?", -1,
                                     &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error("cannot feature the picture");
  }
  sqlite3_bind_blob(statement, 1, picture.data(), static_cast<int>(picture.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(statement);
  sqlite3_finalize(statement);
  if (rc != SQLITE_DONE) throw std::runtime_error("cannot feature the picture");
}

// Turns the main loop in real time until `done`, for at most a minute.
void pumpUntil(const std::function<bool()>& done) {
  const Steady::time_point start = Steady::now();
  while (!done()) {
    if (since(start) > 60) throw std::runtime_error("the launch did not finish");
    platform::advance(0.002);
  }
}

bool settled() {
  return platform::busyActivities() == 0 && sharedOperationQueue().operationCount() == 0 &&
         !platform::nextMainDeadline().has_value();
}

// Launches the app on `home` and measures the launch.
LaunchFigure launch(const std::string& home) {
  startProgram(home);
  double longest = 0;
  bool shown = false;
  platform::setMainTaskObserver([&](double own, double, const std::type_info&) {
    if (!shown) longest = std::max(longest, own);
  });
  const Steady::time_point start = Steady::now();
  launchApp();
  LaunchFigure figure;
  pumpUntil(firstScreenShown);
  shown = true;
  figure.firstScreen = since(start);
  figure.longestTask = longest;
  pumpUntil(settled);
  figure.settled = since(start);
  platform::setMainTaskObserver({});
  return figure;
}

LaunchFigure launchFigure(RunFolder& run, const std::string& guide, const std::string& name,
                          const std::vector<uint8_t>* picture, int runs) {
  const std::string root = run.path() + "/" + name;
  Home home = makeHome(root, guide);
  // A copy of its own: the featured picture changes the file.
  fs::remove(home.guidePath);
  fs::copy_file(guide, home.guidePath);
  if (picture) feature(home.guidePath, *picture);
  launch(root);  // the first launch builds the side index
  std::vector<double> first, longest, done;
  for (int i = 0; i < runs; ++i) {
    const LaunchFigure f = launch(root);
    first.push_back(f.firstScreen);
    longest.push_back(f.longestTask);
    done.push_back(f.settled);
  }
  platform::resetForTests();
  return {median(first), median(longest), median(done)};
}

}  // namespace

int main(int argc, char** argv) {
  int places = 50000;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--places" && i + 1 < argc) {
      places = std::stoi(argv[++i]);
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::stoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--places N] [--runs N]\n", argv[0]);
      return 2;
    }
  }
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  platform::makeCurrentThreadMain();
  const std::vector<Picture> big = pictures();

  std::printf("\n| 16-megapixel picture | bytes | decode | decoded |\n|---|---:|---:|---|\n");
  for (const Picture& p : big) {
    const DecodeFigure f = decodeFigure(p.bytes, runs);
    std::printf("| %s | %zu | %s | %s |\n", p.name.c_str(), p.bytes.size(), ms(f.seconds).c_str(),
                f.decoded ? "yes" : "no picture");
    std::fflush(stdout);
  }

  try {
    RunFolder run;
    Commerce commerce;
    commerce.promotionsPerProvince = 1;
    const std::string guide = cachedGuide(places, commerce);
    std::printf(
        "\n| featured picture (%d places) | first screen | longest main task | settled |\n"
        "|---|---:|---:|---:|\n",
        places);
    auto row = [&](const std::string& name, const LaunchFigure& f) {
      std::printf("| %s | %s | %s | %s |\n", name.c_str(), ms(f.firstScreen).c_str(),
                  ms(f.longestTask).c_str(), ms(f.settled).c_str());
      std::fflush(stdout);
    };
    row("ordinary (baseline)", launchFigure(run, guide, "ordinary", nullptr, runs));
    int n = 0;
    for (const Picture& p : big) {
      row(p.name, launchFigure(run, guide, "featured-" + std::to_string(++n), &p.bytes, runs));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "picture_bench: %s\n", error.what());
    platform::resetForTests();
    return 1;
  }
  platform::resetForTests();
  return 0;
}
