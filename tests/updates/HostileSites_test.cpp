// Hostile update sites (support/HostileSite.h) against the app in this process: the app is
// started as the program starts it, once a run (a new process, but for the platform's state
// reset in between), and driven by the program's own commands on the manual clock, while a
// cpp-httplib server on 127.0.0.1 serves each site the seed draws, then a sane one.
//
// What must hold whatever the sites served:
// - every launch shows the app's first screen (the guide in use, never the walkthrough), the app
//   shows what the guide in use holds (its places' names and cards, the offers of its
//   provinces), and no run ends the process;
// - a launch after the hostile sites costs what the same number of places with real texts costs
//   (counted, never timed: the bytes it reads, the memory it takes, the rows of the tables it
//   reads whole, within 2 × and 64 MB, and a million rows), and its side index stays within
//   10 × the text it indexes;
// - once the sane site is up, the app knows its guide within two of its own checks (six hours
//   apart, as the phone finds its network), and a person's Update brings it.
// And, with each site as a local update server (announced by DNS-SD in the process, priority 10)
// beside an update server that serves the sane site, on a phone of its own: within two of a
// person's updates the phone holds the sane guide, or a later guide that local server delivered
// (runSeedAsLocalServers; ZARBUTO_SITE_AS=local runs the seeds of the environment so).
// A fault says which of these it breaks; one of the kind another piece of work mends is marked
// "[a]" (the app's end), "[b]" (what a launch costs), "[c]" (a date a site no longer states) or
// "[d]" (a source that cannot deliver what it states).
// The fixed seeds run in every build; ZARBUTO_SITE_SEEDS=FIRST:COUNT runs others
// (`make seeds-sites`, scripts/seeds-sites), and every seed that ever failed stays a row of
// kSeedsThatFailed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "app/AppDelegate.h"
#include "app/ZarbutoWindow.h"
#include "core/DefaultKeys.h"
#include "core/ScreenWork.h"
#include "core/SharedQueue.h"
#include "database/AppEnding.h"
#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "platform/device/CommandSession.h"
#include "platform/device/IconNames.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/foundation/WorkerActivity.h"
#include "platform/services/BackgroundTransferStore.h"
#include "platform/services/DNSServiceDiscovery.h"
#include "platform/services/Database.h"
#include "platform/services/InProcessDNSSD.h"
#include "platform/uikit/UIApplication.h"
#include "storyboards/AppStoryboards.h"
#include "support/BuildPaths.h"
#include "support/GuideFixture.h"
#include "support/HostileKeys.h"
#include "support/HostileSite.h"
#include "support/ProgramCost.h"
#include "support/ProgramRun.h"
#include "support/SiteApp.h"
#include "support/TempDir.h"
#include "support/TestHTTPServer.h"
#include "ui/IconFont.h"
#include "updates/InstallUpdateMachinery.h"

namespace {

namespace fs = std::filesystem;
using hostile_site::LaunchWork;

constexpr const char* kSitePassword = "t3st-Arch1ve-pw";

std::vector<std::pair<std::string, std::string>> programEnvironment(const std::string& server) {
  return {{"ZARBUTO_GUIDE_KEY", test::kTestGuideKey},
          {"ZARBUTO_UPDATE_SERVER_HOST", server},
          {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kSitePassword}};
}

// A launch of the app program on the container at `home`, the update server at `server`, then
// the commands of `then`.
LaunchWork measureLaunch(const std::string& home, const std::string& server,
                         std::string* screen = nullptr, const std::string& then = "") {
  return hostile_site::measureLaunch(test::binaryDir() + "/bin/zarbuto", home,
                                     programEnvironment(server), screen, then);
}

// The card of `place` opened from the map by the app program on the container at `home`.
program_cost::Cost measureCard(const std::string& home, const std::string& server, int64_t place) {
  return program_cost::measureRun(test::binaryDir() + "/bin/zarbuto", home,
                                  program_cost::cardScript(place), programEnvironment(server));
}

// What the app reads of the guide in use beside what the guide holds: the first places' briefs
// and cards, and the offers of the provinces that have them. A line for each thing it misses.
std::vector<std::string> readsFaults(Restaurants& restaurants) {
  std::vector<std::string> faults;
  std::vector<std::pair<int64_t, std::string>> places;
  int64_t offers = 0;
  auto queue = platform::DatabaseQueue::open(restaurants.databasePath(), platform::kOpenReadOnly);
  if (!queue) return {"the guide in use cannot be opened"};
  queue->inDatabase([&](platform::Database& db) {
    db.setKey(test::kTestGuideKey);
    if (auto rows = db.executeQuery(
            "SELECT id, name FROM restaurants WHERE typeof(id) = 'integer' ORDER BY id LIMIT 3")) {
      while (rows->next())
        places.emplace_back(rows->longLongIntForColumn(0), rows->stringForColumn(1).value_or(""));
    }
    if (!db.tableExists("offers")) return;
    if (auto rows = db.executeQuery(
            "SELECT count(*) FROM offers WHERE restaurant_id IN (SELECT id FROM restaurants)");
        rows && rows->next())
      offers = rows->longLongIntForColumn(0);
  });
  queue->close();
  for (const auto& [id, name] : places) {
    if (!restaurants.provinceOfRestaurant(id)) continue;
    const std::optional<Brief> brief = restaurants.brief(id);
    if (!brief || brief->name != name)
      faults.push_back("the app shows place " + std::to_string(id) + " without its name");
    if (!restaurants.info(id))
      faults.push_back("the card of place " + std::to_string(id) + " is empty");
  }
  bool flagged = false;
  size_t shown = 0;
  for (const auto& [id, province] : restaurants.provinces()) {
    if (!province->has_offers) continue;
    flagged = true;
    shown += restaurants.offers(id, -1).size();
  }
  if (flagged && offers > 0 && shown == 0)
    faults.push_back("the app shows no offers although the guide holds " + std::to_string(offers));
  return faults;
}

// A launch of the same places with real texts and a card at its place with the most rows,
// measured once per number of places.
const LaunchWork& referenceLaunch(int64_t places, const std::string& server) {
  static std::map<int64_t, LaunchWork> measured;
  if (auto known = measured.find(places); known != measured.end()) return known->second;
  test::TempDir home;
  fs::create_directories(home.file("Documents"));
  const std::string guidePath = home.file("Documents/zarbuto-20170301.db");
  std::string error;
  EXPECT_TRUE(guide::buildSyntheticGuide({.places = static_cast<int>(places)}, guidePath,
                                         std::string(test::kTestGuideKey), &error))
      << error;
  const std::vector<int64_t> heaviest =
      program_cost::heaviestPlaces(guidePath, test::kTestGuideKey, 1);
  LaunchWork work =
      measureLaunch(home.path(), server, nullptr,
                    heaviest.empty() ? "" : program_cost::cardScript(heaviest.front()));
  EXPECT_TRUE(work.onACard) << work.lastScreen;
  hostile_site::countGuide(guidePath, test::kTestGuideKey, work);
  return measured.emplace(places, work).first->second;
}

std::string dayOf(const std::optional<platform::NSDate>& date) {
  return date ? dateFormatterA().stringFromDate(*date) : "none";
}

struct SeedOutcome {
  std::vector<std::string> faults;
  std::string figures;               // what the launch after the hostile sites cost
  std::vector<std::string> console;  // what the app said, in short
};

// Runs the sites of the plan and the sane one after them; what broke the invariants.
SeedOutcome runPlan(const hostile_site::Plan& plan) {
  SeedOutcome outcome;
  platform::LogCapture console;
  test::TempDir home, cache, site;
  test::TestHTTPServer server;
  std::set<std::string> routed;
  const std::string key = test::kTestGuideKey;
  fs::create_directories(home.file("Documents"));
  std::string error;
  if (!guide::buildGuide(plan.firstGuide(),
                         home.file("Documents/zarbuto-" + plan.firstDate + ".db"), key, &error)) {
    outcome.faults.push_back("the first guide cannot be made: " + error);
    return outcome;
  }
  test::SiteApp app(home.path(), server.hostSetting(), kSitePassword);
  const auto fault = [&](const std::string& text) { outcome.faults.push_back(text); };
  // Every run starts on the first screen, with a guide of a date the sites may lead to.
  std::vector<std::string> fromDates = {plan.firstDate};
  const auto runAndLook = [&](const std::string& what, const std::string& script) {
    const std::string out = app.run(script);
    const std::string screen = hostile_site::launchScreen(out);
    if (!hostile_site::isFirstScreen(screen))
      fault(what + ": the launch does not show the first screen:\n" + screen);
    if (!app.restaurants()->ready()) {
      fault(what + ": no guide is in use");
    } else {
      for (const std::string& missed : readsFaults(*app.restaurants())) fault(what + ": " + missed);
    }
    return out;
  };
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const hostile_site::Step& step = plan.steps[i];
    if (!hostile_site::writeSite(plan, step, fromDates, site.path(), server.url(""), cache.path(),
                                 key, kSitePassword, &error)) {
      fault("site " + std::to_string(i + 1) + " cannot be made: " + error);
      return outcome;
    }
    test::serveFolder(server, site.path(), routed);
    for (size_t r = 0; r < step.runs.size(); ++r)
      runAndLook("site " + std::to_string(i + 1) + ", run " + std::to_string(r + 1), step.runs[r]);
    if (step.later) fromDates.push_back(step.stated);
  }
  // A launch that builds the side index again (as after a quit during its build).
  fs::remove(home.file("Library/Caches/fts.db"));
  const std::string inUse = app.restaurants()->databasePath();
  platform::resetForTests();
  // With it, a card at the place with the most rows (and one at another place with many).
  const std::vector<int64_t> heaviest = program_cost::heaviestPlaces(inUse, test::kTestGuideKey, 2);
  std::string screen;
  LaunchWork launch =
      measureLaunch(home.path(), server.hostSetting(), &screen,
                    heaviest.empty() ? "" : program_cost::cardScript(heaviest.front()));
  hostile_site::countGuide(inUse, test::kTestGuideKey, launch);
  const int64_t places = launch.places;
  // (Its status is 1 when the first screen is the list of places itself: no tab to tap.)
  if (!hostile_site::endedByItself(launch) || !hostile_site::isFirstScreen(screen))
    fault("the program's launch ended with " + std::to_string(launch.status) +
          " or without the first screen:\n" + screen);
  if (!heaviest.empty() && !launch.onACard)
    fault("a card at place " + std::to_string(heaviest.front()) +
          " (the most rows) does not open:\n" + launch.lastScreen);
  const LaunchWork& reference = referenceLaunch(places, server.hostSetting());
  for (const std::string& beyond : hostile_site::launchFaults(launch, reference)) fault(beyond);
  outcome.figures =
      "launch of " + std::to_string(places) + " places" +
      (heaviest.empty() ? std::string() : " and a card at " + std::to_string(heaviest.front())) +
      ": read " + std::to_string(launch.bytesRead >> 10) + " KB (real texts " +
      std::to_string(reference.bytesRead >> 10) + "), took " +
      std::to_string(launch.peakBytes >> 10) + " KB (" + std::to_string(reference.peakBytes >> 10) +
      "), rows " + std::to_string(launch.rows) + " (" + std::to_string(reference.rows) +
      "), side index " + std::to_string(launch.indexBytes >> 10) + " KB for " +
      std::to_string(launch.indexedBytes >> 10) + " KB of text, " + std::to_string(launch.steps) +
      " steps (" + std::to_string(reference.steps) + "), " + std::to_string(launch.engineRows) +
      " rows yielded (" + std::to_string(reference.engineRows) + ")";
  for (size_t i = 1; i < heaviest.size(); ++i) {
    const program_cost::Cost card = measureCard(home.path(), server.hostSetting(), heaviest[i]);
    const std::string what = "a card at place " + std::to_string(heaviest[i]);
    if (!program_cost::endsOnACard(card.out)) {
      const size_t last = card.out.rfind("\n\n> ");
      fault(what + " (many rows) does not open:\n" +
            card.out.substr(last == std::string::npos ? 0 : last, 1500));
    }
    for (const std::string& beyond :
         program_cost::beyond("[d] " + what, card, hostile_site::costOf(reference)))
      fault(beyond);
    outcome.figures += "; " + what + ": " + program_cost::figures(card);
  }

  // The sane site: known within two of the app's own checks, then brought by an Update.
  const hostile_site::Step sane = hostile_site::saneStep(plan);
  if (!hostile_site::writeSite(plan, sane, fromDates, site.path(), server.url(""), cache.path(),
                               key, kSitePassword, &error)) {
    fault("the sane site cannot be made: " + error);
    return outcome;
  }
  test::serveFolder(server, site.path(), routed);
  const size_t asked = server.requestCount("/ios/last.txt");
  std::string known;
  int runs = 0;
  while (runs < 2 && known != plan.saneDate) {
    ++runs;
    runAndLook("the sane site, check " + std::to_string(runs), hostile_site::kAppCheck);
    known = dayOf(platform::NSUserDefaults::standardUserDefaults().dateForKey(
        DefaultKeys::newestDatabaseKnown));
  }
  outcome.figures += "; the sane guide known after " + std::to_string(runs) + " run(s), " +
                     std::to_string(server.requestCount("/ios/last.txt") - asked) + " check(s)";
  if (known != plan.saneDate) {
    fault("[c] the sane guide " + plan.saneDate + " is not known after two of the app's checks (" +
          std::to_string(server.requestCount("/ios/last.txt") - asked) +
          " asked the site; newest-database-known " + known + ")");
  }
  const std::string updated = runAndLook("the sane site, update", hostile_site::kUpdate);
  const std::string installed = dayOf(app.restaurants()->databaseVersionDate());
  if (installed != plan.saneDate) {
    const size_t row = updated.rfind("row [0,1] \"Zarbuto App");
    fault("the sane guide " + plan.saneDate + " did not arrive with an update: the guide is " +
          installed + " (" +
          (row == std::string::npos ? std::string("no update row")
                                    : updated.substr(row, updated.find('\n', row) - row)) +
          ")");
  }
  runAndLook("the sane site, next launch", "");
  platform::resetForTests();
  for (std::string line : console.lines()) {
    if (line.size() > 240) line = line.substr(0, 240) + "…";
    if (outcome.console.size() < 40) outcome.console.push_back(std::move(line));
  }
  return outcome;
}

// --- Each hostile site as a local update server beside a sane update server ----------------------

// The sane update server's date when the hostile sites are local servers: after the phone's first
// guide and before every later date a site states, so that a hostile site's later guide is newer
// than the sane one and tried first.
constexpr const char* kLocalSaneDate = "20170312";

// Each site of the seed, on a phone of its own holding the first guide: the site is a local update
// server announced with priority 10 (DNS-SD in the process), the update server serves the sane
// site. Whatever the local server serves, within two of a person's updates the phone holds the
// sane guide, or a later guide the local server delivered (only a "later" site's date); every
// launch shows the first screen and what the guide in use holds.
SeedOutcome runSeedAsLocalServers(uint64_t seed) {
  SeedOutcome outcome;
  hostile_site::Plan plan = hostile_site::makePlan(seed);
  plan.saneDate = kLocalSaneDate;
  const hostile_site::Step sane = hostile_site::saneStep(plan);
  platform::LogCapture console;
  test::TempDir cache, first;
  const std::string key = test::kTestGuideKey;
  const std::string firstGuide = first.file("zarbuto-" + plan.firstDate + ".db");
  std::string error;
  if (!guide::buildGuide(plan.firstGuide(), firstGuide, key, &error)) {
    outcome.faults.push_back("the first guide cannot be made: " + error);
    return outcome;
  }
  const auto fault = [&](const std::string& text) { outcome.faults.push_back(text); };
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const hostile_site::Step& step = plan.steps[i];
    const std::string what = "local site " + std::to_string(i + 1);
    test::TempDir home, serverSite, localSite;
    test::TestHTTPServer server, local;
    std::set<std::string> serverRouted, localRouted;
    fs::create_directories(home.file("Documents"));
    fs::copy_file(firstGuide, home.file("Documents/zarbuto-" + plan.firstDate + ".db"));
    if (!hostile_site::writeSite(plan, sane, {plan.firstDate}, serverSite.path(), server.url(""),
                                 cache.path(), key, kSitePassword, &error) ||
        !hostile_site::writeSite(plan, step, {plan.firstDate}, localSite.path(), local.url(""),
                                 cache.path(), key, kSitePassword, &error)) {
      fault(what + " cannot be made: " + error);
      return outcome;
    }
    serveFolder(server, serverSite.path(), serverRouted);
    serveFolder(local, localSite.path(), localRouted);
    const int port = local.port();
    test::SiteApp app(home.path(), server.hostSetting(), kSitePassword, [port] {
      auto dnssd = std::make_shared<platform::InProcessDNSSD>();
      platform::setDNSSDSource(dnssd);
      dnssd->publish({"Hostil", "_zarbutoupdates._tcp", "local"},
                     {"hostil.local", port, std::string("\x0b") + "priority=10", "127.0.0.1"});
    });
    std::string installed = plan.firstDate;
    const auto reached = [&] { return installed != "none" && installed >= plan.saneDate; };
    int updates = 0;
    while (updates < 2 && !reached()) {
      ++updates;
      const std::string run = what + ", update " + std::to_string(updates);
      const std::string out = app.run(hostile_site::kUpdate);
      if (!hostile_site::isFirstScreen(hostile_site::launchScreen(out)))
        fault(run + ": the launch does not show the first screen:\n" +
              hostile_site::launchScreen(out));
      if (!app.restaurants()->ready()) {
        fault(run + ": no guide is in use");
        break;
      }
      for (const std::string& missed : readsFaults(*app.restaurants())) fault(run + ": " + missed);
      installed = dayOf(app.restaurants()->databaseVersionDate());
    }
    const bool saneArrived = installed == plan.saneDate;
    const bool laterDelivered = step.later && installed == step.stated;
    if (!saneArrived && !laterDelivered) {
      fault("[d] " + what + ": the sane guide " + plan.saneDate +
            " did not arrive within two updates: the guide is " + installed);
    }
    size_t localAsked = 0;
    for (const std::string& request : local.requests())
      localAsked += request != "GET /ios/last.txt";
    outcome.figures += (outcome.figures.empty() ? "" : "; ") + what + ": " + installed + " after " +
                       std::to_string(updates) + " update(s), the local server asked " +
                       std::to_string(local.requestCount("/ios/last.txt")) +
                       " time(s) what it states and " + std::to_string(localAsked) +
                       " time(s) for a guide or patch";
    platform::resetForTests();
  }
  for (std::string line : console.lines()) {
    if (line.size() > 240) line = line.substr(0, 240) + "…";
    if (outcome.console.size() < 40) outcome.console.push_back(std::move(line));
  }
  return outcome;
}

SeedOutcome runSeed(uint64_t seed) {
  return runPlan(hostile_site::makeKeyedPlan(seed));
}

std::string report(const hostile_site::Plan& plan, const SeedOutcome& outcome) {
  std::string text = plan.describe();
  if (!outcome.figures.empty()) text += "  " + outcome.figures + "\n";
  for (const std::string& fault : outcome.faults) text += "  FAULT " + fault + "\n";
  for (const std::string& line : outcome.console) text += "  said: " + line + "\n";
  if (!outcome.faults.empty()) text += plan.details();
  return text;
}

std::string report(uint64_t seed, const SeedOutcome& outcome) {
  return report(hostile_site::makeKeyedPlan(seed), outcome);
}

// The report of a seed run as local servers (runSeedAsLocalServers draws the plain plan).
std::string reportAsLocalServers(uint64_t seed, const SeedOutcome& outcome) {
  return report(hostile_site::makePlan(seed), outcome);
}

// The seeds every build runs.
// 946: a later site's patch makes the offers a table without rowid (refused; without the shape
// check the offers tab was empty); the others hold between them every kind of site and patch
// the generator draws, on small guides.
constexpr uint64_t kFixedSeeds[] = {946, 871, 385, 266, 366, 29, 517};

class HostileSitesSeedTest : public testing::TestWithParam<uint64_t> {};

TEST_P(HostileSitesSeedTest, HoldsItsInvariants) {
  const SeedOutcome outcome = runSeed(GetParam());
  EXPECT_TRUE(outcome.faults.empty()) << report(GetParam(), outcome);
}

INSTANTIATE_TEST_SUITE_P(Fixed, HostileSitesSeedTest, testing::ValuesIn(kFixedSeeds),
                         [](const testing::TestParamInfo<uint64_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

// The seeds every build runs with each site as a local update server beside the sane update
// server (runSeedAsLocalServers). Each of them failed while an update took its guide from the
// newest source alone (a local server that could not deliver kept the phone on its first guide);
// between them: later guides the local server delivers, refuses (a patch refused, another entry,
// another password, not a zip, no guide, a guide of another date) or serves under a far date,
// and no update information. The sanitizer builds run the quickest of them, to keep their test
// time small; the plain build runs all seven.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr uint64_t kFixedLocalSeeds[] = {4};
#else
constexpr uint64_t kFixedLocalSeeds[] = {3, 4, 5, 21, 24, 53, 385};
#endif

// Every seed that failed in the local-server form: seeds 1 to 60 while an update took its guide
// from the newest source alone ("[d]": a local server that could not deliver kept the phone on
// its first guide). ZARBUTO_SITE_AS=local ZARBUTO_SITE_SEEDS=failed runs them all.
constexpr uint64_t kLocalSeedsThatFailed[] = {1,  3,  4,  5,  8,  10, 14, 16, 17, 19, 20, 21, 22,
                                              23, 24, 25, 26, 28, 30, 31, 35, 36, 38, 39, 41, 43,
                                              46, 47, 48, 50, 51, 52, 53, 56, 57, 58, 60};

class HostileLocalServersSeedTest : public testing::TestWithParam<uint64_t> {};

TEST_P(HostileLocalServersSeedTest, TheSaneGuideArrivesWithinTwoUpdates) {
  const SeedOutcome outcome = runSeedAsLocalServers(GetParam());
  EXPECT_TRUE(outcome.faults.empty()) << reportAsLocalServers(GetParam(), outcome);
}

INSTANTIATE_TEST_SUITE_P(Fixed, HostileLocalServersSeedTest, testing::ValuesIn(kFixedLocalSeeds),
                         [](const testing::TestParamInfo<uint64_t>& info) {
                           return "seed" + std::to_string(info.param);
                         });

// Every seed that ever failed, with what it found. A row whose fault another piece of work mends
// names that work and waits for it; once the work is in, its constant below becomes "" and its
// rows run. Rows that wait
// for nothing run in every build when `everyBuild` (one or two for each thing found); every row
// runs with ZARBUTO_SITE_SEEDS=failed (`make seeds-sites SEEDS=failed`).
struct FailedSeed {
  uint64_t seed;
  const char* waitsFor;  // the work that mends it; "" once it is in
  bool everyBuild;
  const char* found;
};

constexpr FailedSeed kSeedsThatFailed[] = {
#include "updates/HostileSitesFailed.inc"
};

TEST(HostileSitesFailedSeedsTest, HoldTheirInvariants) {
  std::map<std::string, size_t> waiting;
  size_t ran = 0;
  for (const FailedSeed& row : kSeedsThatFailed) {
    if (*row.waitsFor != '\0') {
      ++waiting[row.waitsFor];
      continue;
    }
    if (!row.everyBuild) continue;
    ++ran;
    const SeedOutcome outcome = runSeed(row.seed);
    EXPECT_TRUE(outcome.faults.empty()) << "found before: " << row.found << "\n"
                                        << report(row.seed, outcome);
  }
  std::string waits;
  for (const auto& [work, count] : waiting)
    waits += "\n  " + std::to_string(count) + " rows wait for " + work;
  if (ran == 0) GTEST_SKIP() << "every row waits for another piece of work:" << waits;
  if (!waits.empty()) std::cout << "rows not run:" << waits << "\n";
}

// The cases measured by hand (HostileKeys.h), each with the work that mends what it found, or ""
// once that is in (the judge of a guide's cost refuses each of them).
struct KnownCase {
  hostile_site::Known known;
  const char* name;
  const char* waitsFor;
};

constexpr KnownCase kKnownCases[] = {
    {hostile_site::Known::campaignsOfOneIdByPatch, "campaignsOfOneIdByPatch", ""},
    {hostile_site::Known::campaignsOfOneIdGuide, "campaignsOfOneIdGuide", ""},
    {hostile_site::Known::extrasRowsByPatch, "extrasRowsByPatch", ""},
};

class HostileSitesKnownTest : public testing::TestWithParam<KnownCase> {};

TEST_P(HostileSitesKnownTest, HoldsItsInvariants) {
  if (*GetParam().waitsFor != '\0') GTEST_SKIP() << "waits for " << GetParam().waitsFor;
  const hostile_site::Plan plan = hostile_site::knownPlan(GetParam().known);
  const SeedOutcome outcome = runPlan(plan);
  EXPECT_TRUE(outcome.faults.empty()) << report(plan, outcome);
}

INSTANTIATE_TEST_SUITE_P(Known, HostileSitesKnownTest, testing::ValuesIn(kKnownCases),
                         [](const testing::TestParamInfo<KnownCase>& info) {
                           return std::string(info.param.name);
                         });

// ZARBUTO_SITE_SEEDS=FIRST:COUNT runs those seeds ("failed": the rows of kSeedsThatFailed;
// "known": the cases measured by hand, printed as they end), one
// after the other, each reported (to ZARBUTO_SITE_REPORT when it names a file) as it starts and
// as it ends; the test fails when any broke an invariant.
TEST(HostileSitesRunTest, SeedsOfTheEnvironment) {
  const char* range = std::getenv("ZARBUTO_SITE_SEEDS");
  if (range == nullptr)
    GTEST_SKIP() << "ZARBUTO_SITE_SEEDS=FIRST:COUNT (or \"failed\", \"known\") names the seeds";
  const std::string text = range;
  // ZARBUTO_SITE_AS=local: each site as a local update server beside the sane update server.
  const char* form = std::getenv("ZARBUTO_SITE_AS");
  const bool asLocalServers = form != nullptr && std::string(form) == "local";
  std::vector<uint64_t> seeds;  // none for "known"
  if (text.starts_with("failed")) {
    // "failed:N": the rows from the N-th (from 0) on.
    const size_t from = text.size() > 7 ? std::stoull(text.substr(7)) : 0;
    if (asLocalServers) {
      for (size_t i = from; i < std::size(kLocalSeedsThatFailed); ++i)
        seeds.push_back(kLocalSeedsThatFailed[i]);
    } else if (text != "known") {
      for (size_t i = from; i < std::size(kSeedsThatFailed); ++i)
        seeds.push_back(kSeedsThatFailed[i].seed);
    }
  } else if (text != "known") {
    const uint64_t first = std::stoull(text.substr(0, text.find(':')));
    const uint64_t count = std::stoull(text.substr(text.find(':') + 1));
    for (uint64_t seed = first; seed < first + count; ++seed) seeds.push_back(seed);
  }
  const char* reportPath = std::getenv("ZARBUTO_SITE_REPORT");
  std::ofstream file;
  if (reportPath != nullptr) file.open(reportPath, std::ios::app);
  std::ostream& out = reportPath != nullptr ? static_cast<std::ostream&>(file) : std::cout;
  size_t failed = 0;
  if (text == "known") {
    // Every case measured by hand, whatever it waits for.
    for (const KnownCase& known : kKnownCases) {
      out << "start " << known.name << std::endl;
      const hostile_site::Plan plan = hostile_site::knownPlan(known.known);
      const SeedOutcome outcome = runPlan(plan);
      out << (outcome.faults.empty() ? "ok " : "failed ") << known.name << "\n"
          << report(plan, outcome) << "end " << known.name << std::endl;
      if (!outcome.faults.empty()) ++failed;
    }
  }
  for (uint64_t seed : seeds) {
    out << "start " << seed << std::endl;
    const SeedOutcome outcome = asLocalServers ? runSeedAsLocalServers(seed) : runSeed(seed);
    out << (outcome.faults.empty() ? "ok " : "failed ") << seed << "\n"
        << (asLocalServers ? reportAsLocalServers(seed, outcome) : report(seed, outcome)) << "end "
        << seed << std::endl;
    if (!outcome.faults.empty()) ++failed;
  }
  EXPECT_EQ(failed, 0u);
}

}  // namespace
