// The whole app on a guide whose texts run to 100,000 characters, beside the same guide with
// ordinary texts, in one run.
//
// Guides: the synthetic guides of the other benchmarks (BenchGuides.h, seed 7), and the same
// guides whose first place (in the first province, the one the app shows first) has a name,
// search name, address and descriptions, a municipality and a first cuisine of 100,000
// characters each: "one word" without a space, "words" with the spaces of the ordinary texts,
// and "drawn words": words of 64 letters drawn apart, the longest whose every suffix the side
// index keeps, each suffix a term of its own (the most such texts cost there).
// Every other row is the ordinary guide's.
//
// The `zarbuto` program of this build runs each script in a fresh data container (a first
// launch with the guide, so the side index is built), with the manual clock of scripts:
//   launch   nothing but the first screen
//   search   then the places tab, the search button, and the first 16 characters of the first
//            place's name typed
//   card     then the place's card, opened from the list (its section chosen in the index) by
//            its first 30 characters
// Each run is timed from start to exit (wall and CPU time), and its peak resident memory is the
// child's (wait4).
// The figure is the median of the repetitions; the table sets each long-text guide beside the
// ordinary one: the ratio of times and the difference of peak memory.
// With --cuisines the long texts are the names of every cuisine instead (so every place has
// cuisines of such names; "words", 1,000,000 characters unless --characters says otherwise), on
// the guide of 50,000 places unless --sizes says otherwise, and the scripts are those of the map:
//   launch   nothing but the first screen
//   map      the side menu, then the map of all places
//   pin      then the pin of place 1 (its callout opened)
// A run over the time limit is killed and marked so (its time is then the limit). Another build
// of the program (an earlier version, say) is measured with --program.
// Run: longtext_bench [--sizes 1000,50000] [--repetitions 5] [--characters 100000]
//                     [--time-limit 120] [--program PATH] [--cuisines]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchGuides.h"
#include "ChildRun.h"
#include "database/SearchText.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace bench;

struct Variant {
  const char* name;
  std::optional<guide::LongTexts> longTexts;
  std::optional<guide::LongTexts> longCuisines;
};

struct Script {
  const char* name;
  bool search;
  bool card;
  bool map = false;
  bool pin = false;
};

constexpr Script kScripts[] = {
    {"launch", false, false}, {"search", true, false}, {"card", true, true}};
constexpr Script kMapScripts[] = {
    {"launch", false, false}, {"map", false, false, true}, {"pin", false, false, true, true}};

struct Measure {
  double seconds = 0;
  double cpuSeconds = 0;  // user and system time of the child
  double peakMegabytes = 0;
  bool shown = true;    // the screen the script ends on is the one it aims at
  bool killed = false;  // over the time limit
};

// The program measured: the zarbuto program beside this one unless --program names another.
struct Settings {
  std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "zarbuto").string();
  double timeLimitSeconds = 120;
};

// Runs the program on the script in a fresh container holding the guide.
Measure runOnce(const Settings& settings, const std::string& guide, const std::string& script,
                const std::string& expected, const RunFolder& run, int serial) {
  const std::string root = run.path() + "/home-" + std::to_string(serial);
  makeHome(root, guide);
  const std::string scriptPath = root + "/script.txt";
  std::ofstream(scriptPath) << script;
  const std::string outPath = root + "/out.txt";

  const ChildRun ran = runChild({{settings.program, "--home", root, "--script", scriptPath},
                                 outPath,
                                 {},
                                 settings.timeLimitSeconds});
  Measure measure;
  measure.seconds = ran.seconds;
  measure.cpuSeconds = ran.cpuSeconds;
  measure.peakMegabytes = ran.peakMegabytes;
  measure.killed = ran.killed;
  std::ifstream out(outPath);
  std::stringstream text;
  text << out.rdbuf();
  const std::string printed = text.str();
  const size_t lastCommand = printed.rfind("\n> ");
  measure.shown = ran.exitedWell() &&
                  printed.find(expected, lastCommand == std::string::npos ? 0 : lastCommand) !=
                      std::string::npos;
  std::error_code ignored;
  fs::remove_all(root, ignored);
  return measure;
}

// Makes the guides that are not cached yet in a child process: building a guide of 50,000 places
// takes hundreds of megabytes, and a child's peak memory (wait4) counts the memory of the
// process it was spawned from.
void buildGuidesApart(int places, const std::vector<Variant>& variants) {
  if (!inChildProcess("longtext_bench", [&] {
        for (const Variant& v : variants) cachedGuide(places, {}, v.longTexts, v.longCuisines);
      }))
    throw std::runtime_error("cannot build the guides");
}

// The search name's initial, as the list's index shows it.
std::string firstPlaceInitial(const std::string& guide) {
  RawDatabase db(guide, SQLITE_OPEN_READONLY, kBenchGuideKey);
  std::string searchName;
  db.query("SELECT search_name FROM restaurants WHERE id = 1", {},
           [&](sqlite3_stmt* row) { searchName = std::string(textColumn(row, 0)); });
  return search_text::initialOf(searchName);
}

// The first `count` Unicode scalar values of the guide's first place's name.
std::string firstPlaceName(const std::string& guide, size_t count) {
  RawDatabase db(guide, SQLITE_OPEN_READONLY, kBenchGuideKey);
  std::string name;
  db.query("SELECT name FROM restaurants WHERE id = 1", {},
           [&](sqlite3_stmt* row) { name = std::string(textColumn(row, 0)); });
  size_t end = 0;
  for (size_t n = 0; end < name.size(); ++end) {
    if ((static_cast<unsigned char>(name[end]) & 0xC0) != 0x80 && n++ == count) break;
  }
  return name.substr(0, end);
}

Measure median(const std::vector<Measure>& runs) {
  Measure m;
  m.seconds = medianOf(runs, &Measure::seconds);
  m.cpuSeconds = medianOf(runs, &Measure::cpuSeconds);
  m.peakMegabytes = medianOf(runs, &Measure::peakMegabytes);
  m.shown = std::all_of(runs.begin(), runs.end(), [](const Measure& r) { return r.shown; });
  m.killed = std::any_of(runs.begin(), runs.end(), [](const Measure& r) { return r.killed; });
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  int repetitions = 5;
  Settings settings;
  std::optional<size_t> characters;
  bool cuisines = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sizes" && i + 1 < argc) {
      sizes.clear();
      for (const std::string& size : commaSeparated(argv[++i])) sizes.push_back(std::stoi(size));
    } else if (arg == "--repetitions" && i + 1 < argc) {
      repetitions = std::max(1, std::stoi(argv[++i]));
    } else if (arg == "--time-limit" && i + 1 < argc) {
      settings.timeLimitSeconds = std::stod(argv[++i]);
    } else if (arg == "--program" && i + 1 < argc) {
      settings.program = argv[++i];
    } else if (arg == "--characters" && i + 1 < argc) {
      characters = static_cast<size_t>(std::stoul(argv[++i]));
    } else if (arg == "--cuisines") {
      cuisines = true;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--sizes N,N…] [--repetitions R] [--characters C] "
                   "[--time-limit SECONDS] [--program PATH] [--cuisines]\n",
                   argv[0]);
      return 2;
    }
  }
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  if (sizes.empty()) sizes = cuisines ? std::vector<int>{50000} : std::vector<int>{1000, 50000};
  const size_t length = characters.value_or(cuisines ? 1'000'000 : 100'000);
  std::vector<Variant> variants = {{"ordinary", std::nullopt, std::nullopt}};
  if (cuisines) {
    variants.push_back({"long cuisines", std::nullopt, guide::LongTexts{length, true}});
  } else {
    variants.push_back({"one word", guide::LongTexts{length, false}, std::nullopt});
    variants.push_back({"words", guide::LongTexts{length, true}, std::nullopt});
    variants.push_back({"drawn words", guide::LongTexts{length, true, 64}, std::nullopt});
  }
  const std::vector<Script> scripts =
      cuisines ? std::vector<Script>(std::begin(kMapScripts), std::end(kMapScripts))
               : std::vector<Script>(std::begin(kScripts), std::end(kScripts));

  RunFolder run;
  int serial = 0;
  std::printf(
      "\n| places | step | guide | time | × ordinary | CPU time | × ordinary | peak memory | + "
      "ordinary |\n|---:|---|---|---:|---:|---:|---:|---:|---:|\n");
  for (int places : sizes) {
    buildGuidesApart(places, variants);
    std::vector<std::string> guides;
    for (const Variant& v : variants)
      guides.push_back(cachedGuide(places, {}, v.longTexts, v.longCuisines));
    for (const Script& step : scripts) {
      std::optional<Measure> ordinary;
      for (size_t v = 0; v < guides.size(); ++v) {
        // Typed, then tapped in the list: the beginning of the name (the field shows the
        // shorter text, so the tap takes the row).
        const std::string typed = firstPlaceName(guides[v], 16);
        const std::string part = firstPlaceName(guides[v], 30);
        std::string script;
        std::string expected = "screen BuscarViewController";
        if (step.search) {
          script = "tap Places\ntap [search]\ntype " + typed + "\n";
          expected = "field \"" + typed + "\" editing";
        }
        if (step.card) {
          script += "index " + firstPlaceInitial(guides[v]) + "\ntap " + part + "\n";
          expected = "nav \"" + part;
        }
        if (step.map) {
          script = "tap [menu]\ntap Map\n";
          expected = "map 21.350000,-79.370000 zoom 5.1:";
        }
        if (step.pin) {
          script += "pin 1\n";
          expected = "callout \"" + firstPlaceName(guides[v], 20);
        }
        std::vector<Measure> runs;
        for (int r = 0; r < repetitions; ++r) {
          runs.push_back(runOnce(settings, guides[v], script, expected, run, ++serial));
        }
        const Measure m = median(runs);
        if (!ordinary) ordinary = m;
        std::printf("| %d | %s | %s%s | %.0f ms | %.2f | %.0f ms | %.2f | %.1f MB | %+.1f MB |\n",
                    places, step.name, variants[v].name,
                    m.killed ? " (killed)" : (m.shown ? "" : " (not shown)"), m.seconds * 1000,
                    m.seconds / ordinary->seconds, m.cpuSeconds * 1000,
                    m.cpuSeconds / ordinary->cpuSeconds, m.peakMegabytes,
                    m.peakMegabytes - ordinary->peakMegabytes);
        std::fflush(stdout);
      }
    }
  }
  return 0;
}
