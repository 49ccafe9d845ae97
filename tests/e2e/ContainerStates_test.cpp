// The generator of container states (support/ContainerFill.h): from a seed, a phone's data
// container filled before a launch with what a phone may hold at each name the app keeps, then a
// person's walk through `zarbuto` with the update server served by python3 -m http.server: a
// launch, the walkthrough's download or copy-in (or the info screen's Update), a search, a note,
// and the next launch.
//
// Invariants: every launch comes up on its first screen and ends by itself (the walkthrough only
// when Documents holds no sound guide); the person ends on the newest guide the container held
// or a site served (through the walkthrough or Update); a search finds what it finds on a clean
// container with that guide; no note, list or setting that a readable settings file held is lost,
// and the note written is kept; the first launch and the next one cost within 2 × + 64 MB of a
// clean container's launch with the same guide (the program's bytes read and peak memory, from
// a python3 parent: counts, never times); nothing is left but what the app keeps.
// A fault that another piece of work mends is marked, and counts only once that work is in:
// "[s]" the settings (shared values, the notes' bound, the earlier versions' XML escape, a file
// set aside), "[i]" the side index (a plain table in place of its search table).
//
// ctest runs seeds 1 to kSeedsPerBuild and the seeds that once failed; ZARBUTO_CONTAINER_SEEDS=N
// and ZARBUTO_CONTAINER_FIRST=S run N seeds from S (`make seeds-containers`),
// ZARBUTO_CONTAINER_LIST=S,T,… the seeds named, and ZARBUTO_CONTAINER_KEEP=FOLDER keeps each seed's
// container there. Every seed that once failed stays in SeedsThatOnceFailed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "guide/GuideBuilder.h"
#include "support/BuildPaths.h"
#include "support/ContainerDebris.h"
#include "support/ContainerFill.h"
#include "support/ContainerWorld.h"
#include "support/GuideFixture.h"
#include "support/HostileSite.h"
#include "support/ProgramRun.h"
#include "support/StaticWebServer.h"
#include "support/TempDir.h"
#include "support/ZarbutoProgram.h"

namespace {

namespace fs = std::filesystem;
using container_fill::Plan;
using container_fill::rowsOf;
using container_fill::StatesWorld;

// The seeds every build runs, and how many of the seeds that once failed (the first ones, the
// faults of this work): together about two minutes of one core in each build.
#ifdef __SANITIZE_ADDRESS__
constexpr uint64_t kSeedsPerBuild = 1;
constexpr size_t kFailedSeedsPerBuild = 1;
#else
constexpr uint64_t kSeedsPerBuild = 6;
constexpr size_t kFailedSeedsPerBuild = 100;
#endif
// Whether the work that mends the marked faults is in: until it is, they are said, not failed.
// "[s]" the settings as the container held them, "[i]" the side index; "[w]" what a launch costs
// once the app has written back settings of shared values (235 MB beside 25 MB: the measuring
// process's own reading of the settings, counted as the program's peak; it now reads them after).
constexpr bool kSettingsMended = true;
constexpr bool kIndexMended = true;
constexpr bool kRewrittenSettingsMended = true;
constexpr uint64_t kMB = 1 << 20;
// What every measured launch does, on a clean container as on a filled one: a search.
constexpr const char* kLaunchScript = "tap [search]\ntype caf\n";

// The version date the info screen's row shows ("(version 1.0.20170315)"), or "".
std::string versionOn(const std::string& screen) {
  const size_t start = screen.find("(version ");
  const size_t end = start == std::string::npos ? start : screen.find(')', start);
  if (end == std::string::npos || end - start < 9 + 8) return "";
  const std::string date = screen.substr(end - 8, 8);
  const bool digits =
      std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; });
  return digits ? date : "";
}

// What the first screen of a launch is.
enum class FirstScreen { walkthrough, guide, none };
FirstScreen firstScreen(const std::string& out) {
  if (out.starts_with("window WTPage1ViewController")) return FirstScreen::walkthrough;
  if (out.starts_with("window SideMenuContainer")) return FirstScreen::guide;
  return FirstScreen::none;
}

class ContainerStatesTest : public ::testing::Test {
 protected:
  // A fault: its mark ("" for the faults of this work) and what it is.
  struct Fault {
    std::string mark;
    std::string text;
  };

  // Runs seed S; its faults, each with its mark.
  std::vector<Fault> runSeed(uint64_t seed, std::string* about) {
    StatesWorld& world = StatesWorld::get();
    const Plan plan = container_fill::draw(seed);
    *about = plan.describe();
    std::vector<Fault> faults;
    if (!world.error().empty()) return {{"", world.error()}};
    test::TempDir scratch;
    const std::string home = scratch.file("home");
    const auto environment = world.environment(plan.site);
    std::string kept;
    if (std::string failed = container_fill::fill(plan, world.sources(), home,
                                                  world.siteUrl(plan.site), scratch.path(), &kept);
        !failed.empty())
      return {{"", failed}};
    using container_fill::Settings;
    const bool settingsWork = plan.settings == Settings::shared ||
                              plan.settings == Settings::nearBound ||
                              plan.settings == Settings::xmlEscape || plan.setAside;
    const bool bigSettings =
        plan.settings == Settings::shared || plan.settings == Settings::nearBound;
    const std::string settingsMark = settingsWork ? "[s]" : "";

    // The first launch: its screen, and what it cost beside a clean container's.
    const container_fill::Measured first =
        container_fill::measure(StatesWorld::program(), home, kLaunchScript, "", environment);
    checkLaunch("the first launch", first, world.reference(plan.newestSound()),
                plan.newestSound().empty() ? FirstScreen::walkthrough : FirstScreen::guide,
                bigSettings ? "[s]" : "", faults);

    // The walk, from where the first launch left the person: the way on, a search and a note.
    const std::string note = "Nota de la semilla " + std::to_string(seed);
    std::string script;
    if (first.screen.find("button \"Start\"") != std::string::npos) {
      script = "tap Start\n";
    } else if (firstScreen(first.screen) == FirstScreen::walkthrough) {
      script = plan.site != container_fill::Site::none && !plan.copyIn
                   ? "tap Download the guide\ntap Start\n"
                   : "tap Copy it in with file sharing\ncopy-in " + world.copyIn() +
                         "\nwait 3\ntap Start\n";
    } else if (plan.site != container_fill::Site::none) {
      script = "tap [menu]\ntap Information\ntap Update\n";
    }
    script += "tap [menu]\ntap Information\ntap [menu]\ntap Search\ntap [search]\ntype caf\n";
    script += "tap Café Obispo 52\nswipe up\ntype " + note + "\nreturn\n";
    const test::ScriptedRun walk = runScript(home, environment, script);
    ended("the walk", walk.result, faults);
    const test::ProgramStep* info = lastStep(walk, "tap Information");
    const std::string finalDate = plan.finalDate();
    const std::string infoScreen = info ? info->screen : "";
    const std::string version = versionOn(infoScreen);
    if (version.empty()) {
      faults.push_back({"", "the person ends on no guide (the guide of " + finalDate +
                                " was to come): the walk\n" + script + tail(walk.result.out)});
    } else if (version != finalDate) {
      faults.push_back({"", "the person ends on the guide of " + version + ", not on " +
                                "that of " + finalDate});
    } else {
      const test::ProgramStep* search = lastStep(walk, "type caf");
      if (!search || rowsOf(search->screen) != world.searchRows(finalDate))
        faults.push_back({plan.index == container_fill::Index::plainTable ? "[i]" : "",
                          "the search for \"caf\" finds\n" +
                              (search ? rowsOf(search->screen) : "") +
                              "where a clean container finds\n" + world.searchRows(finalDate)});
    }
    const test::ProgramStep* typed = lastStep(walk, "return");
    std::optional<std::string> noteMark;  // the mark of a note not kept
    if (!typed || typed->screen.find("text \"" + note + "\"") == std::string::npos ||
        typed->screen.find("alert ") != std::string::npos) {
      // (With a plain table for an index, the search found no place to write it on.)
      noteMark = plan.index == container_fill::Index::plainTable ? "[i]" : settingsMark;
      faults.push_back({*noteMark, "the note was not kept on the card: " +
                                       tail(typed ? typed->screen : walk.result.out)});
    }

    // The next launch, on the guide the person ended on, once the settings are compared with
    // what the container held and the note.
    const std::string expected = scratch.file("expected.json");
    {
      std::string json = kept.empty() ? "{}" : test::fileContents(kept);
      json = "{\"notes_4\": \"" + note + "\"" + (json.size() > 2 ? ", " : "") + json.substr(1);
      std::ofstream(expected, std::ios::binary) << json;
    }
    const container_fill::Measured next =
        container_fill::measure(StatesWorld::program(), home, kLaunchScript, expected, environment);
    for (const std::string& line : next.settings) {
      // A note not kept on the card is not in the settings either (nor, without settings
      // before, any settings file): the same fault.
      const bool theNote = line == "lost notes_4" || line == "changed notes_4" ||
                           (line == "unreadable" && kept.empty());
      faults.push_back({theNote && noteMark ? *noteMark : settingsMark, "the settings: " + line});
    }
    checkLaunch("the next launch", next, world.reference(finalDate), FirstScreen::guide,
                bigSettings ? "[w]" : "", faults);

    // A person debugging a seed keeps its container.
    if (const char* keep = std::getenv("ZARBUTO_CONTAINER_KEEP"); keep != nullptr && *keep != '\0')
      fs::copy(home, std::string(keep) + "/seed-" + std::to_string(seed),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Nothing left but what the app keeps (Documents is the person's).
    // (The side index's part files are the side index's.)
    for (const std::string& debris : test::containerDebris(home)) {
      if (!debris.starts_with("/Documents/"))
        faults.push_back(
            {debris.starts_with("/Library/Caches/fts") ? "[i]" : "", "left behind: " + debris});
    }
    return faults;
  }

  static test::ScriptedRun runScript(const std::string& home,
                                     const std::vector<std::pair<std::string, std::string>>& env,
                                     const std::string& script) {
    const std::string path = home + "/../script.txt";
    std::ofstream(path, std::ios::trunc) << script;
    test::ProgramRun run;
    run.path = StatesWorld::program();
    run.args = {"--home", home, "--script", path, "--work-limit", "240"};
    run.environment = env;
    run.timeLimitSeconds = 600;
    return test::splitOutput(test::runProgram(run));
  }

  static const test::ProgramStep* lastStep(const test::ScriptedRun& run,
                                           const std::string& command) {
    const test::ProgramStep* found = nullptr;
    for (const test::ProgramStep& step : run.steps) {
      if (step.command.starts_with(command)) found = &step;
    }
    return found;
  }

  static void ended(const std::string& what, const test::ProgramResult& result,
                    std::vector<Fault>& faults) {
    if (result.timedOut || result.signal != 0 || (result.exitCode != 0 && result.exitCode != 1))
      faults.push_back({"", what + " did not end by itself (status " +
                                std::to_string(result.exitCode) + ", signal " +
                                std::to_string(result.signal) + "): " + tail(result.err)});
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
      if (result.err.find(mark) != std::string::npos)
        faults.push_back({"", what + ": the sanitizer reports: " + tail(result.err)});
    }
  }

  static std::string tail(const std::string& text) {
    return text.size() > 2000 ? "…" + text.substr(text.size() - 2000) : text;
  }

  static void checkLaunch(const std::string& what, const container_fill::Measured& launch,
                          const container_fill::Measured& reference, FirstScreen expected,
                          const std::string& costMark, std::vector<Fault>& faults) {
    if (launch.status != 0 && launch.status != 1)
      faults.push_back({"", what + " ended with status " + std::to_string(launch.status) + ": " +
                                tail(launch.err)});
    for (const char* mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"}) {
      if (launch.err.find(mark) != std::string::npos)
        faults.push_back({"", what + ": the sanitizer reports: " + tail(launch.err)});
    }
    const std::string& screen = launch.screen;
    const FirstScreen shown = firstScreen(screen);
    if (shown == FirstScreen::none) {
      faults.push_back({"", what + " showed no first screen: " + tail(screen)});
    } else if (shown != expected) {
      faults.push_back({"", what + (shown == FirstScreen::walkthrough
                                        ? " showed the walkthrough, with a sound guide at hand"
                                        : " opened a guide, with no sound guide at hand")});
    }
    const auto beyond = [&](const char* counted, uint64_t value, uint64_t base) {
      if (value > 2 * base + 64 * kMB)
        faults.push_back({costMark, what + " " + counted + " " + std::to_string(value / 1024) +
                                        " KB, beyond 2 × " + std::to_string(base / 1024) +
                                        " KB + 64 MB of a clean container's"});
    };
    beyond("read", launch.bytesRead, reference.bytesRead);
    beyond("took", launch.peakBytes, reference.peakBytes);
  }

  // Runs the seeds; a seed fails on a fault of its own kind, or on a marked one once its work
  // is in.
  void runSeeds(const std::vector<uint64_t>& seeds) {
    ASSERT_EQ(StatesWorld::get().error(), "");
    for (const uint64_t seed : seeds) {
      std::string about;
      const std::vector<Fault> faults = runSeed(seed, &about);
      std::cerr << "seed " << seed << ": " << about << "\n";
      for (const Fault& fault : faults) {
        const bool counts = fault.mark.empty() || (fault.mark == "[s]" && kSettingsMended) ||
                            (fault.mark == "[i]" && kIndexMended) ||
                            (fault.mark == "[w]" && kRewrittenSettingsMended);
        // Each fault's first line, for a run's summary (scripts/seeds-containers).
        std::cerr << "  " << (fault.mark.empty() ? "[-]" : fault.mark) << " "
                  << fault.text.substr(0, fault.text.find('\n')).substr(0, 300) << "\n";
        if (counts)
          ADD_FAILURE() << "seed " << seed << " (" << about << "): " << fault.mark
                        << (fault.mark.empty() ? "" : " ") << fault.text;
      }
    }
  }
};

uint64_t statesSetting(const char* name, uint64_t otherwise) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : otherwise;
}

TEST_F(ContainerStatesTest, SeedsOfEveryBuild) {
  const uint64_t count = statesSetting("ZARBUTO_CONTAINER_SEEDS", kSeedsPerBuild);
  const uint64_t first = statesSetting("ZARBUTO_CONTAINER_FIRST", 1);
  std::vector<uint64_t> seeds;
  for (uint64_t seed = first; seed < first + count; ++seed) seeds.push_back(seed);
  // Or the seeds a person names ("46,49,51"), to look at them again.
  if (const char* list = std::getenv("ZARBUTO_CONTAINER_LIST"); list != nullptr && *list != '\0') {
    seeds.clear();
    std::istringstream named(list);
    for (std::string seed; std::getline(named, seed, ',');) seeds.push_back(std::stoull(seed));
  }
  runSeeds(seeds);
}

// Every seed that once failed, with what it found (the sanitizer build runs the first ones).
TEST_F(ContainerStatesTest, SeedsThatOnceFailed) {
  std::vector<uint64_t> seeds = {
      // A file under the served guide's name that is no guide (cut inside a page, another key,
      // foreign): the walkthrough's download and the update ended with "file
      // zarbuto-20170315.db already exists", the walkthrough at every launch.
      49,
      68,
      84,
      // [s] Shared values: the note refused, and a launch of 155 MB beside 21 MB.
      11,
      // [s] An XML escape of no character (D800): the whole file set aside, every setting lost.
      5,
      // [s] A file set aside by an earlier version: every setting lost.
      13,
      // [i] A plain table in place of the search table: the search finds nothing.
      22,
      // [i] A side index's part file that no build takes up stays.
      24,
      251,
      29,
      // [s] Shared values: the update's state refused ("the settings are full"), the download
      // ended in an error and the person on no guide, the walkthrough at the next launch.
      337,
      343,
      692,
      // [w] Settings of shared values written back: the next launch measured at 235 MB beside
      // 25 MB, the measuring process's own memory; a foreign journal beside the side index left
      // for good (68 above found it too).
      2,
  };
  if (seeds.size() > kFailedSeedsPerBuild) seeds.resize(kFailedSeedsPerBuild);
  runSeeds(seeds);
}

}  // namespace
