// What a guide costs the app, and what judging it costs, each beside its control in one run.
//
// 1. The campaigns guide: the sample with app_campaigns made again without its key, 3,000
//    campaigns of one identifier and 3,000 pictures of it (what a patch of seven statements
//    made of it). The `zarbuto` program of this build runs a launch (Discover's first screen,
//    whose list joins the campaigns and their pictures) and a card (the places tab, then one
//    place's card, whose campaign row runs the join again) in a fresh data container:
//      taken        the campaigns guide alone in Documents, as the guide in use (a guide opened
//                   alone is not judged again): what it cost the app when it was taken
//      judged       the campaigns guide beside the sample, as a newer file: the app judges it
//                   (GuideCost.h), keeps it out and opens the sample
//      control      the sample alone
//    Each run is timed from start to exit (wall and CPU time) with its peak resident memory
//    (wait4). A run over the time limit is killed and marked so.
// 2. Each check beside the bare engine's work, on the synthetic guide of 50,000 places
//    (BenchGuides.h):
//      update       PatchApplier applying the benchmark's patch of 1,000 statements (copy, the
//                   statements under the patch guard, the result judged in its transaction,
//                   its pages checked once committed, the move) beside the bare engine's copy,
//                   statements, version, probe, quick_check and move (DatabaseBaselines.h)
//      guide        the checks of a downloaded guide and of a newer guide found in Documents
//                   (probe, tables, what it holds and costs; then quick_check and, again, what
//                   it holds and costs) beside the bare engine's probe and quick_check
//      judge        what it holds and costs (GuideCheck's judgeContent) beside quick_check
// 3. The guide tool's publish of the synthetic guide of 200,000 places (its checks, the copy
//    into the site), and the same with one patch checked on the guide it starts from, beside
//    a copy of the guide and one quick_check of it by the bare engine.
// Figures are the medians of the repetitions; CPU time is the process's (or the child's).
//    With --before, an earlier build's zarbuto-guide publishes the same, in the same run.
//    The load average of the machine is printed at the start and the end of the section.
// Run: cost_bench [--repetitions 3] [--time-limit 120] [--only app|checks|publish]
//                 [--before OLD/zarbuto-guide]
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchGuides.h"
#include "ChildRun.h"
#include "DatabaseBaselines.h"
#include "RawDatabase.h"
#include "core/DefaultKeys.h"
#include "database/DateFormatters.h"
#include "database/GuideCheck.h"
#include "database/PatchApplier.h"
#include "guide/GuideBuilder.h"
#include "guide/GuideDescription.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/services/Database.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace bench;

struct Measure {
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMegabytes = 0;
  bool ok = true;
  bool killed = false;
};

struct Settings {
  int repetitions = 3;
  double timeLimitSeconds = 120;
  std::string only;
  fs::path programs = fs::read_symlink("/proc/self/exe").parent_path();
  // An earlier build's zarbuto-guide, whose publish is measured beside this build's.
  std::optional<fs::path> beforeTool;
};

// Runs a program to its end (killed past the limit): wall and CPU time, peak memory, and
// whether it ended with status 0 and printed `expected` (when given) after its last command.
Measure runChild(const Settings& settings, const std::vector<std::string>& args,
                 const std::string& expected = {}) {
  const std::string outPath =
      fs::temp_directory_path() / ("cost-bench-" + std::to_string(getpid()) + ".out");
  const ChildRun ran = bench::runChild({args, outPath, {}, settings.timeLimitSeconds});
  Measure measure;
  measure.seconds = ran.seconds;
  measure.cpuSeconds = ran.cpuSeconds;
  measure.peakMegabytes = ran.peakMegabytes;
  measure.killed = ran.killed;
  std::stringstream printed;
  printed << std::ifstream(outPath).rdbuf();
  const std::string text = printed.str();
  const size_t last = text.rfind("\n> ");
  measure.ok = WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0 &&
               (expected.empty() ||
                text.find(expected, last == std::string::npos ? 0 : last) != std::string::npos);
  fs::remove(outPath);
  return measure;
}

// Times a piece of work in this process.
Measure runHere(const std::function<bool()>& work) {
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  const auto start = std::chrono::steady_clock::now();
  Measure measure;
  measure.ok = work();
  measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  measure.cpuSeconds = cpuSecondsOf(after) - cpuSecondsOf(before);
  return measure;
}

Measure median(const std::vector<Measure>& runs) {
  Measure m;
  m.seconds = medianOf(runs, &Measure::seconds);
  m.cpuSeconds = medianOf(runs, &Measure::cpuSeconds);
  m.peakMegabytes = medianOf(runs, &Measure::peakMegabytes);
  m.ok = std::all_of(runs.begin(), runs.end(), [](const Measure& r) { return r.ok; });
  m.killed = std::any_of(runs.begin(), runs.end(), [](const Measure& r) { return r.killed; });
  return m;
}

Measure repeated(const Settings& settings, const std::function<Measure()>& once) {
  std::vector<Measure> runs;
  for (int i = 0; i < settings.repetitions; ++i) runs.push_back(once());
  return median(std::move(runs));
}

std::string seconds(const Measure& m) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f s%s%s", m.seconds, m.killed ? " (killed)" : "",
                m.ok ? "" : " (failed)");
  return text;
}
std::string cpu(const Measure& m) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", m.cpuSeconds);
  return text;
}
std::string ratio(double a, double b) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", b > 0 ? a / b : 0.0);
  return text;
}

// --- 1. The campaigns guide ------------------------------------------------------------------

std::string sampleGuide(const Settings& settings, const std::string& folder,
                        const std::string& date) {
  guide::GuideDescription sample = guide::GuideDescription::fromJsonFile(
      (settings.programs / "resources" / "sample-guide.json").string());
  sample.setVersionDate(date);
  const std::string path = folder + "/sample-" + date + ".db";
  std::string error;
  if (!guide::buildGuide(sample, path, std::string(kBenchGuideKey), &error))
    throw std::runtime_error("cannot build the sample: " + error);
  return path;
}

// The statements of the campaigns patch (3,000 campaigns and pictures of one identifier, on a
// table made again without its key).
void makeCampaigns(const std::string& path) {
  RawDatabase db(path, SQLITE_OPEN_READWRITE, kBenchGuideKey);
  const std::string rows =
      " FROM restaurants a, restaurants b, restaurants c, price_ranks d LIMIT 3000";
  const bool made = db.exec(
      "CREATE TABLE c AS SELECT * FROM app_campaigns; DROP TABLE app_campaigns; CREATE "
      "TABLE app_campaigns(id INTEGER, action TEXT, action_value TEXT, action_value_en "
      "TEXT, position INTEGER, valid_to TEXT); INSERT INTO app_campaigns SELECT * FROM c; "
      "DROP TABLE c; INSERT INTO app_campaigns(id, action, action_value, "
      "action_value_en, position, valid_to) SELECT 1, 'url', 'https://example.com/', "
      "'https://example.com/', 1, '2999-12-31'" +
      rows + "; INSERT INTO app_campaign_images(campaign_id, lang) SELECT 1, 'any'" + rows);
  if (!made) throw std::runtime_error("cannot make the campaigns guide");
}

void campaigns(const Settings& settings) {
  RunFolder run;
  const std::string control = sampleGuide(settings, run.path(), "20170301");
  const std::string costly = run.path() + "/campaigns-20170315.db";
  fs::copy_file(sampleGuide(settings, run.path(), "20170315"), costly);
  makeCampaigns(costly);
  const std::string program = (settings.programs / "zarbuto").string();
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> documents;  // name in Documents, file
  };
  const Case cases[] = {
      {"taken", {{"zarbuto-20170315.db", costly}}},
      {"judged", {{"zarbuto-20170301.db", control}, {"zarbuto-20170315.db", costly}}},
      {"control", {{"zarbuto-20170301.db", control}}},
  };
  struct Script {
    const char* name;
    const char* commands;
    const char* expected;
  };
  const Script scripts[] = {
      {"launch", "", "screen DescubreTableViewController"},
      {"card", "tap Places\ntap Bodegón 1830\n", "screen LugarTableViewController"},
  };
  std::printf("\n## The campaigns guide beside its control\n\n");
  std::printf("| guide | script | time | CPU | peak memory |\n|---|---|---:|---:|---:|\n");
  int serial = 0;
  for (const Case& c : cases) {
    for (const Script& script : scripts) {
      const Measure m = repeated(settings, [&] {
        const std::string home = run.path() + "/home-" + std::to_string(++serial);
        fs::create_directories(home + "/Documents");
        for (const auto& [name, file] : c.documents)
          fs::copy_file(file, home + "/Documents/" + name);
        const std::string scriptPath = home + "/script.txt";
        std::ofstream(scriptPath) << script.commands;
        Measure once =
            runChild(settings, {program, "--home", home, "--script", scriptPath}, script.expected);
        fs::remove_all(home);
        return once;
      });
      std::printf("| %s | %s | %s | %s | %.0f MB |\n", c.name, script.name, seconds(m).c_str(),
                  cpu(m).c_str(), m.peakMegabytes);
      std::fflush(stdout);
    }
  }
}

// --- 2. The checks at 50,000 places ------------------------------------------------------------

void checks(const Settings& settings) {
  const std::string guide = cachedGuide(50'000);
  RunFolder run;
  const Home home = makeHome(run.path() + "/home", guide);
  home.enter();
  // The benchmark's patch, pending in Application Support as the downloader leaves it.
  const std::string patchFile = run.path() + "/" + guide::patchFileName(kVersionDate, kPatchedDate);
  if (!guide::buildPatch(patchStatements(), patchFile))
    throw std::runtime_error("cannot write the patch");
  const std::string pending = home.support() + "/" + fs::path(patchFile).filename().string();
  const std::string patched = home.documents() + "/zarbuto-" + kPatchedDate + ".db";
  const auto preparePatch = [&] {
    fs::remove(patched);
    fs::copy_file(patchFile, pending, fs::copy_options::overwrite_existing);
  };
  const platform::NSDate versionDate = *dateFormatterA().dateFromString(kVersionDate);
  const Measure update = repeated(settings, [&] {
    preparePatch();
    platform::NSUserDefaults::standardUserDefaults().setString(DefaultKeys::patchAvailable,
                                                               pending);
    platform::NSUserDefaults::standardUserDefaults().removeObjectForKey(
        PatchApplier::kPatchesGivenUpKey);
    return runHere([&] {
      return PatchApplier(kBenchGuideKey, nullptr).apply(versionDate, home.guidePath).kind ==
             PatchApplier::Outcome::Kind::installed;
    });
  });
  const Measure updateBare = repeated(settings, [&] {
    preparePatch();
    return runHere([&] { return baseline::applyPatch(home, pending); });
  });
  fs::remove(patched);

  // The app's checks of a guide, on one keyed connection as the app makes them.
  const auto onGuide = [&](const std::function<bool(platform::Database&)>& work) {
    auto queue = platform::DatabaseQueue::open(home.guidePath, platform::kOpenReadOnly);
    bool ok = false;
    queue->inDatabase([&](platform::Database& db) { ok = db.setKey(kBenchGuideKey) && work(db); });
    queue->close();
    return ok;
  };
  const auto quickCheck = [](platform::Database& db) {
    auto rows = db.executeQuery("PRAGMA quick_check");
    return rows && rows->next() && rows->stringForColumn(0).value_or("") == "ok";
  };
  const auto probe = [](platform::Database& db) {
    auto rows = db.executeQuery("SELECT id FROM price_ranks LIMIT 1");
    return rows && rows->next();
  };
  const Measure guideChecks = repeated(settings, [&] {
    return runHere([&] {
      return onGuide([&](platform::Database& db) {
               return probe(db) && guide_check::judgeContent(db).sound();
             }) &&
             onGuide([&](platform::Database& db) {
               return quickCheck(db) && guide_check::judgeContent(db).sound();
             });
    });
  });
  const Measure guideBare = repeated(settings, [&] {
    return runHere([&] {
      RawDatabase db(home.guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
      bool probed = false;
      bool sound = false;
      db.query("SELECT id FROM price_ranks LIMIT 1", {}, [&](sqlite3_stmt*) { probed = true; });
      db.query("PRAGMA quick_check", {},
               [&](sqlite3_stmt* row) { sound = textColumn(row, 0) == "ok"; });
      return probed && sound;
    });
  });
  const Measure judge = repeated(settings, [&] {
    return runHere([&] {
      return onGuide([](platform::Database& db) { return guide_check::judgeContent(db).sound(); });
    });
  });
  const Measure quick =
      repeated(settings, [&] { return runHere([&] { return onGuide(quickCheck); }); });

  std::printf("\n## Each check beside the bare engine's work (50,000 places)\n\n");
  std::printf("| check | time | CPU | bare engine | CPU | ratio | CPU ratio |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  const auto row = [](const char* name, const Measure& a, const Measure& b) {
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", name, seconds(a).c_str(), cpu(a).c_str(),
                seconds(b).c_str(), cpu(b).c_str(), ratio(a.seconds, b.seconds).c_str(),
                ratio(a.cpuSeconds, b.cpuSeconds).c_str());
  };
  row("an update by patch (1,000 statements)", update, updateBare);
  row("a downloaded guide, then found newer in Documents", guideChecks, guideBare);
  row("what it holds and costs (judgeContent) / quick_check", judge, quick);
  std::fflush(stdout);
}

// --- 3. The tool's publish at 200,000 places ---------------------------------------------------

void publish(const Settings& settings) {
  const std::string from = cachedGuide(200'000);
  RunFolder run;
  const std::string keyFile = run.path() + "/key";
  std::ofstream(keyFile) << kBenchGuideKey;
  const std::string passwordFile = run.path() + "/password";
  std::ofstream(passwordFile) << "b3nch-Arch1ve";
  // The guide of the next date: the benchmark's patch applied by the tool.
  const std::string patchFile = run.path() + "/" + guide::patchFileName(kVersionDate, kPatchedDate);
  if (!guide::buildPatch(patchStatements(), patchFile))
    throw std::runtime_error("cannot write the patch");
  const std::string tool = (settings.programs / "zarbuto-guide").string();
  const Measure applied =
      runChild(settings, {tool, "apply", from, patchFile, run.path(), "--key-file", keyFile});
  const std::string next = run.path() + "/zarbuto-" + kPatchedDate + ".db";
  if (!applied.ok || !fs::exists(next)) throw std::runtime_error("cannot apply the patch");

  int serial = 0;
  const auto site = [&] { return run.path() + "/site-" + std::to_string(++serial); };
  const auto publishGuide = [&](const std::string& program) {
    return repeated(settings, [&] {
      const std::string folder = site();
      Measure m = runChild(settings, {program, "publish", from, folder, "--base-url",
                                      "http://127.0.0.1:8000", "--key-file", keyFile});
      fs::remove_all(folder);
      return m;
    });
  };
  const auto publishWithPatch = [&](const std::string& program) {
    return repeated(settings, [&] {
      const std::string folder = site();
      Measure m = runChild(settings, {program, "publish", next, folder, "--base-url",
                                      "http://127.0.0.1:8000", "--patch", patchFile, "--from", from,
                                      "--key-file", keyFile, "--password-file", passwordFile});
      fs::remove_all(folder);
      return m;
    });
  };
  const std::string loadBefore = loadAverage();
  std::vector<std::pair<std::string, Measure>> rows;
  rows.emplace_back("the guide", publishGuide(tool));
  if (settings.beforeTool) {
    rows.emplace_back("the guide, by the earlier tool",
                      publishGuide(settings.beforeTool->string()));
  }
  rows.emplace_back("the guide and one patch (--from)", publishWithPatch(tool));
  if (settings.beforeTool) {
    rows.emplace_back("the guide and one patch, by the earlier tool",
                      publishWithPatch(settings.beforeTool->string()));
  }
  const Measure bare = repeated(settings, [&] {
    const std::string copy = run.path() + "/copy.db";
    Measure m = runHere([&] {
      fs::copy_file(from, copy, fs::copy_options::overwrite_existing);
      RawDatabase db(from, SQLITE_OPEN_READONLY, kBenchGuideKey);
      bool sound = false;
      db.query("PRAGMA quick_check", {},
               [&](sqlite3_stmt* row) { sound = textColumn(row, 0) == "ok"; });
      return sound;
    });
    fs::remove(copy);
    return m;
  });
  std::printf("\n## The tool's publish beside a copy and quick_check (200,000 places, %.0f MB)\n\n",
              static_cast<double>(fs::file_size(from)) / 1e6);
  std::printf("Load average %s at the start, %s at the end.\n\n", loadBefore.c_str(),
              loadAverage().c_str());
  std::printf(
      "| publish | time | CPU | peak memory | copy and quick_check | CPU | ratio | CPU ratio "
      "|\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const auto& [name, m] : rows) {
    std::printf("| %s | %s | %s | %.0f MB | %s | %s | %s | %s |\n", name.c_str(),
                seconds(m).c_str(), cpu(m).c_str(), m.peakMegabytes, seconds(bare).c_str(),
                cpu(bare).c_str(), ratio(m.seconds, bare.seconds).c_str(),
                ratio(m.cpuSeconds, bare.cpuSeconds).c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repetitions" && i + 1 < argc) {
      settings.repetitions = std::max(1, std::stoi(argv[++i]));
    } else if (arg == "--time-limit" && i + 1 < argc) {
      settings.timeLimitSeconds = std::stod(argv[++i]);
    } else if (arg == "--only" && i + 1 < argc) {
      settings.only = argv[++i];
    } else if (arg == "--before" && i + 1 < argc) {
      settings.beforeTool = fs::path(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: cost_bench [--repetitions N] [--time-limit S] "
                   "[--only app|checks|publish] [--before OLD/zarbuto-guide]\n");
      return 2;
    }
  }
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  platform::makeCurrentThreadMain();
  try {
    if (settings.only.empty() || settings.only == "app") campaigns(settings);
    if (settings.only.empty() || settings.only == "checks") checks(settings);
    if (settings.only.empty() || settings.only == "publish") publish(settings);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cost_bench: %s\n", error.what());
    return 1;
  }
  platform::resetForTests();
  return 0;
}
