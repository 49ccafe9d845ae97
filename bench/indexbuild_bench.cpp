// What the side index costs to build on ordinary names, and what ending the app right after a
// launch costs, in one run beside their baselines.
//
// Build. The cached synthetic guides (seed 7) of the sizes given. Each repetition builds, in this
// process and in turn:
//   bare      the baseline: the bare engine's build of the same rows, as the app built its index
//             before it kept to a budget (one transaction, no journal, no waiting for the disk;
//             the table's own statement, one prepared insert, each place's index text as
//             SearchText.h makes it, the version row last);
//   app       this build's SearchIndex::build on a keyed connection, as the app builds it.
// Wall and CPU time (median of the repetitions), the index file's size, and the app's build
// against the bare one. The two indexes hold the same terms for every place (checked: the
// vocabulary of both, term by term, with the places and occurrences of each).
//
// Programs. With --before PATH (an earlier build of the program), each program, in turn, in a
// fresh data container on the largest guide: its first launch (which checks the new guide and
// builds the index), then, the index removed, a launch that builds it again and the launch after
// it, each run as a script of one command (the program ends once its work in the background is
// done): the one less the other is what building the index costs the program, in wall and CPU
// time;
// and `quit` typed at a pipe as soon as the first screen shows (the index is being built), in
// another fresh container, timed from the line written to the program's exit. Medians of the
// repetitions, and this build's figure over the earlier one's, pair by pair.
//
// Run: indexbuild_bench [--places 50000,200000] [--repetitions 5] [--before PATH]
//                       [--only build|programs]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "BenchGuides.h"
#include "ChildRun.h"
#include "PipedProgram.h"
#include "RawDatabase.h"
#include "database/SearchIndex.h"
#include "database/SearchText.h"
#include "platform/services/Database.h"

namespace {

namespace fs = std::filesystem;
using namespace bench;
using Clock = std::chrono::steady_clock;

struct Timed {
  double seconds = 0;
  double cpuSeconds = 0;
  uint64_t bytes = 0;
  uint64_t written = 0;  // bytes this process handed to write calls meanwhile
  bool ok = false;
};

template <typename Work>
Timed timed(const std::string& target, Work&& work) {
  std::error_code ignored;
  fs::remove(target, ignored);
  Timed out;
  const double cpuBefore = cpuSeconds();
  const uint64_t writtenBefore = bytesWritten();
  const auto start = Clock::now();
  out.ok = work();
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  out.cpuSeconds = cpuSeconds() - cpuBefore;
  out.written = bytesWritten() - writtenBefore;
  out.bytes = fs::file_size(target, ignored);
  return out;
}

// The baseline: the index as the app built it before its budget, on the bare engine.
bool bareBuild(const std::string& guidePath, const std::string& target) {
  RawDatabase guide(guidePath, SQLITE_OPEN_READONLY, kBenchGuideKey);
  RawDatabase index(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!guide.ok() || !index.ok()) return false;
  if (!index.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; "
                  "CREATE TABLE extras(key TEXT, val TEXT); "
                  "CREATE VIRTUAL TABLE IF NOT EXISTS fts USING fts4(terms, tokenize=unicode61, "
                  "prefix=\"1,2,3\", content=\"\"); BEGIN")) {
    return false;
  }
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(index.handle(), "INSERT INTO fts(docid, terms) VALUES(?, ?)", -1, &insert,
                     nullptr);
  bool inserted = insert != nullptr;
  std::string text;
  const bool read =
      guide.query("SELECT id,name,address FROM restaurants", {}, [&](sqlite3_stmt* row) {
        if (!inserted) return;
        text = search_text::indexText(textColumn(row, 1), textColumn(row, 2));
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, sqlite3_column_int64(row, 0));
        sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        inserted = sqlite3_step(insert) == SQLITE_DONE;
      });
  sqlite3_finalize(insert);
  return read && inserted &&
         index.exec(std::string("INSERT INTO extras VALUES('version_date', '") + kVersionDate +
                    "'); COMMIT");
}

// The app's build, as the app runs it.
bool appBuild(const std::string& guidePath, const std::string& target) {
  auto guide = platform::DatabaseQueue::open(guidePath, platform::kOpenReadOnly);
  if (!guide) return false;
  bool keyed = false;
  guide->inDatabase([&](platform::Database& db) { keyed = db.setKey(kBenchGuideKey); });
  const bool built = keyed && SearchIndex::build(*guide, target, kVersionDate);
  guide->close();
  return built;
}

// Every term of an index with the places and occurrences of each (fts4aux), in term order.
std::vector<std::tuple<std::string, int64_t, int64_t>> vocabulary(const std::string& path) {
  std::vector<std::tuple<std::string, int64_t, int64_t>> terms;
  RawDatabase db(path, SQLITE_OPEN_READWRITE);
  db.exec("CREATE VIRTUAL TABLE temp.terms USING fts4aux(main, fts)");
  db.query("SELECT term, documents, occurrences FROM temp.terms WHERE col = '*' ORDER BY term", {},
           [&](sqlite3_stmt* row) {
             terms.emplace_back(std::string(textColumn(row, 0)), sqlite3_column_int64(row, 1),
                                sqlite3_column_int64(row, 2));
           });
  return terms;
}

Timed median(const std::vector<Timed>& runs) {
  Timed m;
  m.seconds = medianOf(runs, &Timed::seconds);
  m.cpuSeconds = medianOf(runs, &Timed::cpuSeconds);
  m.bytes = runs.front().bytes;
  m.written = runs.front().written;
  m.ok = std::all_of(runs.begin(), runs.end(), [](const Timed& r) { return r.ok; });
  return m;
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void buildRuns(const std::vector<int>& sizes, int repetitions, const RunFolder& run) {
  std::printf(
      "\n| places | build | time (median) | CPU (median) | index | written | app ÷ bare, time "
      "(median of the pairs) | app ÷ bare, CPU | same terms |\n|---:|---|---:|---:|---:|---:|---:|"
      "---:|---|\n");
  for (int places : sizes) {
    const std::string guide = cachedGuide(places);
    const std::string bareTarget = run.path() + "/bare-fts.db";
    const std::string appTarget = run.path() + "/app-fts.db";
    std::vector<Timed> bare;
    std::vector<Timed> app;
    std::vector<double> timeRatios;
    std::vector<double> cpuRatios;
    for (int r = 0; r < repetitions; ++r) {
      std::fprintf(stderr, "%d places, repetition %d ...\n", places, r + 1);
      // Each pair in turn in either order, so that a machine growing busier or quieter
      // weighs on both.
      for (int which = 0; which < 2; ++which) {
        if ((which + r) % 2 == 0) {
          bare.push_back(timed(bareTarget, [&] { return bareBuild(guide, bareTarget); }));
        } else {
          app.push_back(timed(appTarget, [&] { return appBuild(guide, appTarget); }));
        }
      }
      timeRatios.push_back(app.back().seconds / bare.back().seconds);
      cpuRatios.push_back(app.back().cpuSeconds / bare.back().cpuSeconds);
    }
    const bool same = vocabulary(bareTarget) == vocabulary(appTarget);
    const Timed b = median(bare);
    const Timed a = median(app);
    std::printf("| %d | bare engine (baseline) | %.2f s%s | %.2f s | %.1f MB | %.1f MB | | | |\n",
                places, b.seconds, b.ok ? "" : " (failed)", b.cpuSeconds, megabytes(b.bytes),
                megabytes(b.written));
    std::printf("| %d | app | %.2f s%s | %.2f s | %.1f MB | %.1f MB | %.2f | %.2f | %s |\n", places,
                a.seconds, a.ok ? "" : " (failed)", a.cpuSeconds, megabytes(a.bytes),
                megabytes(a.written), medianOf(timeRatios), medianOf(cpuRatios),
                same ? "yes" : "**no**");
    std::fflush(stdout);
  }
}

// A launch of `program` in the container at `root` as a script of one command: the program
// ends once its background work (the index, when it builds one) is done. Wall and CPU time.
struct Launch {
  double seconds = 0;
  double cpuSeconds = 0;
};

Launch scriptedLaunch(const std::string& program, const std::string& root) {
  const std::string script = root + "/script.txt";
  std::ofstream(script) << "screen\n";
  const ChildRun ran =
      runChild({{program, "--home", root, "--script", script}, "/dev/null", {}, 1e9});
  if (!ran.exitedWell()) throw std::runtime_error(program + " failed");
  return {ran.seconds, ran.cpuSeconds};
}

// `quit` typed as soon as the first screen shows: from the line written to the exit.
double quitAtOnce(const std::string& program, const std::string& root) {
  PipedProgram piped({program, "--home", root}, {});
  if (!piped.waitFor("screen ", 0, 120)) throw std::runtime_error("no first screen");
  const auto written = piped.write("quit\n");
  piped.waitForExit();
  return std::chrono::duration<double>(Clock::now() - written).count();
}

// What one program did in the repetitions.
struct ProgramFigures {
  std::vector<double> builds;     // first launch less the later one
  std::vector<double> buildCpus;  // the same in CPU time
  std::vector<double> quits;
};

void programRuns(int places, int repetitions, const std::string& before, const RunFolder& run) {
  const std::string guide = cachedGuide(places);
  const std::string self = (fs::read_symlink("/proc/self/exe").parent_path() / "zarbuto").string();
  const std::vector<std::pair<std::string, std::string>> programs = {{"this build", self},
                                                                     {"before", before}};
  std::vector<ProgramFigures> figures(programs.size());
  std::vector<double> buildRatios;
  std::vector<double> cpuRatios;
  int serial = 0;
  for (int r = 0; r < repetitions; ++r) {
    // The programs in turn, in either order, so that the load weighs on both alike.
    for (size_t k = 0; k < programs.size(); ++k) {
      const size_t p = (k + static_cast<size_t>(r)) % programs.size();
      std::fprintf(stderr, "%s, repetition %d ...\n", programs[p].first.c_str(), r + 1);
      const std::string root = run.path() + "/home-" + std::to_string(++serial);
      makeHome(root, guide);
      // The first launch does what a new guide asks once (its checks); then the index alone is
      // built again.
      scriptedLaunch(programs[p].second, root);
      fs::remove(root + "/Library/Caches/fts.db");
      const Launch first = scriptedLaunch(programs[p].second, root);
      const Launch later = scriptedLaunch(programs[p].second, root);
      figures[p].builds.push_back(first.seconds - later.seconds);
      figures[p].buildCpus.push_back(first.cpuSeconds - later.cpuSeconds);
      std::error_code ignored;
      fs::remove_all(root, ignored);
      makeHome(root, guide);
      figures[p].quits.push_back(quitAtOnce(programs[p].second, root));
      fs::remove_all(root, ignored);
    }
    buildRatios.push_back(figures[0].builds.back() / figures[1].builds.back());
    cpuRatios.push_back(figures[0].buildCpus.back() / figures[1].buildCpus.back());
  }
  std::printf(
      "\n| places | program | index build (a launch that builds it less one that does not) | its "
      "CPU | `quit` as "
      "the first screen shows | each `quit` |\n|---:|---|---:|---:|---:|---|\n");
  for (size_t p = 0; p < programs.size(); ++p) {
    std::string each;
    for (double q : figures[p].quits) {
      char cell[32];
      std::snprintf(cell, sizeof cell, "%s%.2f s", each.empty() ? "" : ", ", q);
      each += cell;
    }
    std::printf("| %d | %s | %.2f s | %.2f s | %.2f s | %s |\n", places, programs[p].first.c_str(),
                medianOf(figures[p].builds), medianOf(figures[p].buildCpus),
                medianOf(figures[p].quits), each.c_str());
  }
  std::printf(
      "\nThis build's index build ÷ the earlier one's (median of the pairs): time %.2f, "
      "CPU %.2f\n",
      medianOf(buildRatios), medianOf(cpuRatios));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {50000, 200000};
  int repetitions = 5;
  std::string before;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--places" && i + 1 < argc) {
      sizes.clear();
      for (const std::string& size : commaSeparated(argv[++i])) sizes.push_back(std::stoi(size));
    } else if (arg == "--repetitions" && i + 1 < argc) {
      repetitions = std::max(1, std::stoi(argv[++i]));
    } else if (arg == "--before" && i + 1 < argc) {
      before = argv[++i];
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--places N,N…] [--repetitions R] [--before PATH] "
                   "[--only build|programs]\n",
                   argv[0]);
      return 2;
    }
  }
  if (sizes.empty()) return 2;
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  unsetenv("ZARBUTO_UPDATE_SERVER_HOST");
  RunFolder run;
  if (only != "programs") buildRuns(sizes, repetitions, run);
  if (only != "build" && !before.empty())
    programRuns(*std::max_element(sizes.begin(), sizes.end()), repetitions, before, run);
  return 0;
}
