// Guides of real shape (support/RealGuide.h), the oracle of false refusals, through the programs
// as a publisher and a person use them: the guide tool publishes each into a site folder,
// `python3 -m http.server` serves it, and the zarbuto program, holding the sample-shaped guide
// of the same size, installs it with an Update.
//
// What must hold for every guide of real shape:
// - the tool publishes it without --force (a refusal is tried again with --force, to see what
//   phones would make of it);
// - the app installs it: after the Update its guide is the new one, and every launch shows the
//   first screen;
// - its launch (the side index built again) and a card at the place with the most rows cost
//   within 2 × + a second's work or 64 MB of the same on the sample-shaped guide of its size
//   (counted, never timed: bytes read, peak memory, the engine's steps and rows;
//   support/ProgramCost.h).
// A fault that the judge of a guide's cost mends is marked "[d]"; a refusal of a guide of real
// shape by the tool or the app "[r]".
// Every build runs the fixed seeds at 3,000 places (rows of 50,000 places and more in the plain
// build);
// ZARBUTO_GUIDE_SEEDS=FIRST:COUNT runs others at ZARBUTO_GUIDE_PLACES places (3,000 unless
// given; `make seeds-guides`, scripts/seeds-guides); "known" runs the sample-shaped guides with
// more offers measured by hand, "failed" every row of kGuidesThatFailed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"
#include "support/GuideFixture.h"
#include "support/HostileSite.h"
#include "support/ProgramCost.h"
#include "support/ProgramRun.h"
#include "support/RealGuide.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Measured runs check for updates at an address where nothing listens: the same for every run.
constexpr const char* kNoServer = "http://127.0.0.1:9";
constexpr const char* kFirstDate = "20170301";
constexpr const char* kRealDate = "20170401";

std::vector<std::pair<std::string, std::string>> programEnvironment(const std::string& server) {
  return {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
          {"ZARBUTO_UPDATE_SERVER_HOST", server},
          {"ZARBUTO_BUNDLE", test::sourceDir() + "/resources"}};
}

std::string zarbuto() {
  return test::binaryDir() + "/bin/zarbuto";
}

const guide::GuideDescription& sample() {
  static const guide::GuideDescription description =
      guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
  return description;
}

// A launch that builds the side index, with a card at the place with the most rows, on the
// container at `home`, whose guide is `guidePath`; then, when `cards` allows, a card at another
// place with many rows in one table.
struct Weighed {
  int64_t place = 0;                                          // of the launch's card
  program_cost::Cost launch;                                  // and card
  std::vector<std::pair<int64_t, program_cost::Cost>> cards;  // the other cards
};

Weighed weigh(const std::string& home, const std::string& guidePath, size_t cards) {
  Weighed weighed;
  const std::vector<int64_t> heaviest =
      program_cost::heaviestPlaces(guidePath, test::kTestGuideKey, cards);
  if (!heaviest.empty()) weighed.place = heaviest.front();
  fs::remove(home + "/Library/Caches/fts.db");
  weighed.launch = program_cost::measureRun(
      zarbuto(), home,
      "tap Places\n" + (heaviest.empty() ? "" : program_cost::cardScript(heaviest.front())),
      programEnvironment(kNoServer));
  for (size_t i = 1; i < heaviest.size(); ++i) {
    weighed.cards.emplace_back(
        heaviest[i],
        program_cost::measureRun(zarbuto(), home, program_cost::cardScript(heaviest[i]),
                                 programEnvironment(kNoServer)));
  }
  return weighed;
}

// The sample-shaped guide of `places` places (the phone's guide before the update), built once
// a process, and what a launch and a card cost on it.
struct Reference {
  test::TempDir folder;
  std::string guide;
  Weighed weighed;
};

const Reference& reference(int places) {
  static std::map<int, std::unique_ptr<Reference>> made;
  if (auto found = made.find(places); found != made.end()) return *found->second;
  auto ref = std::make_unique<Reference>();
  fs::create_directories(ref->folder.file("home/Documents"));
  ref->guide = ref->folder.file("home/Documents/zarbuto-" + std::string(kFirstDate) + ".db");
  std::string error;
  EXPECT_TRUE(guide::buildGuide(real_guide::sampleShaped(sample(), places), ref->guide,
                                std::string(test::kTestGuideKey), &error))
      << error;
  ref->weighed = weigh(ref->folder.file("home"), ref->guide, 1);
  EXPECT_TRUE(program_cost::endsOnACard(ref->weighed.launch.out))
      << ref->weighed.launch.out.substr(0, 2000);
  return *made.emplace(places, std::move(ref)).first->second;
}

struct Outcome {
  std::vector<std::string> faults;
  std::string figures;
};

// The last screen a run printed, cut to `most` bytes.
std::string lastScreen(const std::string& out, size_t most = 1500) {
  const size_t last = out.rfind("\n\n> ");
  return out.substr(last == std::string::npos ? 0 : last, most);
}

// Publishes the guide, installs it on a phone holding the sample-shaped guide of its size, and
// weighs a launch and a card on it.
Outcome runGuide(const guide::GuideDescription& description, int places) {
  Outcome outcome;
  const auto fault = [&](const std::string& text) { outcome.faults.push_back(text); };
  const Reference& ref = reference(places);
  test::TempDir work, site;
  const std::string real = work.file(guide::guideFileName(kRealDate));
  std::string error;
  if (!guide::buildGuide(description, real, std::string(test::kTestGuideKey), &error)) {
    fault("the guide cannot be made: " + error);
    return outcome;
  }
  test::StaticWebServer web(site.path());
  if (!web.start()) {
    fault("python3 -m http.server did not start");
    return outcome;
  }
  // Published as a publisher does it.
  const auto publish = [&](bool force) {
    test::ProgramRun run;
    run.path = test::binaryDir() + "/bin/zarbuto-guide";
    run.args = {"publish", real, site.path(), "--base-url", web.url()};
    if (force) run.args.push_back("--force");
    run.environment = programEnvironment(web.url());
    run.timeLimitSeconds = 900;
    return test::runProgram(run);
  };
  if (const test::ProgramResult published = publish(false); published.exitCode != 0) {
    fault("[r] the tool refuses a guide of real shape (" + std::to_string(published.exitCode) +
          "): " + published.err.substr(0, 600));
    if (publish(true).exitCode != 0) return outcome;
  }
  // Installed by a person's Update, on a phone that holds the sample-shaped guide.
  const std::string home = work.file("home");
  fs::create_directories(home + "/Documents");
  fs::copy_file(ref.guide, home + "/Documents/" + guide::guideFileName(kFirstDate));
  test::ProgramRun update;
  const std::string script = work.file("update.txt");
  std::ofstream(script) << hostile_site::kUpdate;
  update.path = zarbuto();
  update.args = {"--home", home, "--script", script, "--work-limit", "900"};
  update.environment = programEnvironment(web.url());
  update.timeLimitSeconds = 1200;
  const test::ProgramResult updated = test::runProgram(update);
  if (!hostile_site::isFirstScreen(hostile_site::launchScreen(updated.out)))
    fault("the launch before the update does not show the first screen");
  const std::string installed = home + "/Documents/" + guide::guideFileName(kRealDate);
  if (!fs::exists(installed) || guide::guideVersionDate(installed, test::kTestGuideKey) !=
                                    std::optional<std::string>(kRealDate)) {
    const std::string screen = lastScreen(updated.out, std::string::npos);
    const size_t row = screen.find("row [0,1] ");
    fault("[r] the app did not install the guide of real shape (" +
          (row == std::string::npos ? std::string("no update row")
                                    : screen.substr(row, screen.find('\n', row) - row)) +
          ")");
    return outcome;
  }
  // Weighed beside the sample-shaped guide.
  const Weighed weighed = weigh(home, installed, 2);
  if (!hostile_site::isFirstScreen(hostile_site::launchScreen(weighed.launch.out)))
    fault("the launch of the new guide does not show the first screen:\n" +
          hostile_site::launchScreen(weighed.launch.out).substr(0, 1500));
  const std::string what = "a launch and a card at place " + std::to_string(weighed.place);
  if (!program_cost::endsOnACard(weighed.launch.out))
    fault("the card at place " + std::to_string(weighed.place) +
          " (the most rows) does not open:" + lastScreen(weighed.launch.out));
  for (const std::string& beyond :
       program_cost::beyond("[d] " + what, weighed.launch, ref.weighed.launch))
    fault(beyond);
  outcome.figures = what + ": " + program_cost::figures(weighed.launch) + " (sample-shaped, at " +
                    std::to_string(ref.weighed.place) + ": " +
                    program_cost::figures(ref.weighed.launch) + ")";
  for (const auto& [place, card] : weighed.cards) {
    const std::string other = "a card at place " + std::to_string(place);
    if (!program_cost::endsOnACard(card.out))
      fault(other + " (many rows) does not open:" + lastScreen(card.out));
    for (const std::string& beyond : program_cost::beyond("[d] " + other, card, ref.weighed.launch))
      fault(beyond);
    outcome.figures += "; " + other + ": " + program_cost::figures(card);
  }
  return outcome;
}

std::string report(const std::string& about, const Outcome& outcome) {
  std::string text = about + "\n";
  if (!outcome.figures.empty()) text += "  " + outcome.figures + "\n";
  for (const std::string& fault : outcome.faults) text += "  FAULT " + fault + "\n";
  return text;
}

Outcome runSeed(uint64_t seed, int places) {
  return runGuide(real_guide::realGuide(seed, places, kRealDate), places);
}

struct Seed {
  uint64_t seed;
  int places;
};

// The seeds every build runs: a seed of 3,000 places costs some 15 s of CPU in the plain build
// and 40 s in the sanitizer build (the row of 50,000 places of kGuidesThatFailed, 75 s in the
// plain build, runs there too).
constexpr Seed kFixedSeeds[] = {{1, 3000}};

class RealGuidesSeedTest : public testing::TestWithParam<Seed> {};

TEST_P(RealGuidesSeedTest, IsPublishedInstalledAndCostsWhatItsSizeCosts) {
  const Outcome outcome = runSeed(GetParam().seed, GetParam().places);
  EXPECT_TRUE(outcome.faults.empty())
      << report(real_guide::describe(GetParam().seed, GetParam().places), outcome);
}

INSTANTIATE_TEST_SUITE_P(Fixed, RealGuidesSeedTest, testing::ValuesIn(kFixedSeeds),
                         [](const testing::TestParamInfo<Seed>& info) {
                           return "seed" + std::to_string(info.param.seed) + "_" +
                                  std::to_string(info.param.places);
                         });

// The sample-shaped guides with more offers a place, measured by hand: each refused by the
// tool and by the app, with the bounds of content the app had. Guides of 50,000 places and
// more: they run with ZARBUTO_GUIDE_SEEDS=known (`make seeds-guides SEEDS=known`).
struct KnownCase {
  const char* name;
  int places;
  double offers;
};

constexpr KnownCase kKnownCases[] = {
    {"places50000Offers2", 50000, 2.0},
    {"places50000Offers3", 50000, 3.0},
    {"places200000Offers1_25", 200000, 1.25},
};

Outcome runKnown(const KnownCase& known) {
  return runGuide(real_guide::sampleShaped(sample(), known.places, known.offers, kRealDate),
                  known.places);
}

std::string aboutKnown(const KnownCase& known) {
  return std::string(known.name) + ": the sample guide scaled to " + std::to_string(known.places) +
         " places, " + std::to_string(known.offers) + " offers a place";
}

// Every seed that ever failed, with what it found; a row whose fault another piece of work
// mends names it and waits, and runs once it is in ("" then). Rows that wait for nothing run in
// every build when `everyBuild`; every row runs with ZARBUTO_GUIDE_SEEDS=failed.
struct FailedGuide {
  uint64_t seed;
  int places;
  const char* waitsFor;
  bool everyBuild;
  const char* found;
};

constexpr FailedGuide kGuidesThatFailed[] = {
#include "e2e/RealGuidesFailed.inc"
};

TEST(RealGuidesFailedTest, HoldTheirInvariants) {
  size_t ran = 0, waiting = 0;
  for (const FailedGuide& row : kGuidesThatFailed) {
    if (*row.waitsFor != '\0') {
      ++waiting;
      continue;
    }
    if (!row.everyBuild) continue;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (row.places >= 50000) continue;  // in the plain build
#endif
    ++ran;
    const Outcome outcome = runSeed(row.seed, row.places);
    EXPECT_TRUE(outcome.faults.empty())
        << "found before: " << row.found << "\n"
        << report(real_guide::describe(row.seed, row.places), outcome);
  }
  if (ran == 0) GTEST_SKIP() << waiting << " rows wait for another piece of work";
}

// ZARBUTO_GUIDE_SEEDS=FIRST:COUNT runs those seeds at ZARBUTO_GUIDE_PLACES places ("failed":
// the rows of kGuidesThatFailed, at their own sizes; "known": the cases measured by hand), one
// after the other, each reported (to ZARBUTO_GUIDE_REPORT when it names a file) as it starts and
// as it ends; the test fails when any broke an invariant.
TEST(RealGuidesRunTest, SeedsOfTheEnvironment) {
  const char* range = std::getenv("ZARBUTO_GUIDE_SEEDS");
  if (range == nullptr)
    GTEST_SKIP() << "ZARBUTO_GUIDE_SEEDS=FIRST:COUNT (or \"failed\", \"known\") names the seeds";
  const char* placesText = std::getenv("ZARBUTO_GUIDE_PLACES");
  const int places = placesText != nullptr ? std::stoi(placesText) : 3000;
  const std::string text = range;
  const char* reportPath = std::getenv("ZARBUTO_GUIDE_REPORT");
  std::ofstream file;
  if (reportPath != nullptr) file.open(reportPath, std::ios::app);
  std::ostream& out = reportPath != nullptr ? static_cast<std::ostream&>(file) : std::cout;
  size_t failed = 0;
  const auto one = [&](const std::string& name, const std::string& about, auto run) {
    out << "start " << name << std::endl;
    const Outcome outcome = run();
    out << (outcome.faults.empty() ? "ok " : "failed ") << name << "\n"
        << report(about, outcome) << "end " << name << std::endl;
    if (!outcome.faults.empty()) ++failed;
  };
  if (text == "known") {
    for (const KnownCase& known : kKnownCases)
      one(known.name, aboutKnown(known), [&] { return runKnown(known); });
  } else if (text.starts_with("failed")) {
    const size_t from = text.size() > 7 ? std::stoull(text.substr(7)) : 0;
    for (size_t i = from; i < std::size(kGuidesThatFailed); ++i) {
      const FailedGuide& row = kGuidesThatFailed[i];
      one(std::to_string(row.seed), real_guide::describe(row.seed, row.places),
          [&] { return runSeed(row.seed, row.places); });
    }
  } else {
    const uint64_t first = std::stoull(text.substr(0, text.find(':')));
    const uint64_t count = std::stoull(text.substr(text.find(':') + 1));
    for (uint64_t seed = first; seed < first + count; ++seed) {
      one(std::to_string(seed), real_guide::describe(seed, places),
          [&] { return runSeed(seed, places); });
    }
  }
  EXPECT_EQ(failed, 0u);
}

}  // namespace
