// What names cost the app, in one run: the side index of places whose names are words drawn
// apart, beside the same places with ordinary names; and the launches after a patch that makes
// one name of the guide's descriptions (117 MB on 50,000 places), beside the launches of the same
// places with their real texts.
//
// Side index. Guides: the synthetic guide of N places (seed 7, the other benchmarks' guides), and
// the same guide whose every place is named by one word of 43 letters (a to z) drawn apart, by
// 32 words of 6 letters, or by 32 words of 64 letters, its search name made from that name as the
// guide builder makes it and its address a street's number ("Calle 12"); every other row is the
// same. Each guide is made in the run's folder.
// For each guide:
//   build    the side index built in this process, as the app builds it (SearchIndex::build on a
//            keyed connection): wall and CPU time, the index file's size, and that size against
//            the bytes of the names and addresses it holds;
//   first    the `zarbuto` program's first launch in a fresh data container (a script of one
//            command, `screen`, on the manual clock; the program ends once the index is built):
//            wall and CPU time from start to exit, peak resident memory, and the size of the
//            index it leaves in Caches;
//   later    the launch after it in the same container, the index current (median of the
//            repetitions);
//   quit     the program at a pipe, as a person at a terminal runs it, in a fresh container:
//            when its first screen was shown (a person's launch: the answer does not wait for
//            the work in the background), then `quit` typed half the time of the first launch
//            later (the index is being built), timed from the line written to the program's
//            exit; what it leaves in Caches beside the index and the analytics log; and the
//            launch after it (a script, as `first`), which goes on with the index where the
//            build stopped.
//
// One long name. The cached synthetic guide of 50,000 places (2 KiB pictures) is the guide in
// use; an update server (python3 -m http.server) serves the same guide dated 20170315 and the
// patch to it of one statement: UPDATE restaurants SET name=(SELECT replace(group_concat(...))
// over 20,000 descriptions and 125 places) WHERE id=(SELECT min(id) ...). Steps, each a script
// in the same container: `update` (tap [menu], Information, Update: the patch is applied, or
// refused and the whole guide taken), then `later` (a launch, median of the repetitions), with
// the size of the guide in Documents and of the first place's name. Beside it, `baseline`: the
// launch of the same places with their real texts (the guide as cached, its index built).
//
// --before PATH measures an earlier build of the program beside this one, in the same run;
// --program PATH measures another build in place of this one (the in-process index build is
// always this build's). The guides are made, and the index built in
// process, in a child process: a child's peak memory (wait4) counts the memory of the process it
// was spawned from. With --guides FOLDER the side-index guides are kept there and reused by later
// runs.
// Run: sideindex_bench [--places 5000] [--repetitions 3] [--program PATH] [--before PATH]
//                      [--only index|name] [--time-limit 900] [--guides FOLDER]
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
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchGuides.h"
#include "ChildRun.h"
#include "PipedProgram.h"
#include "StaticServer.h"
#include "UpdateSite.h"
#include "database/GuideBounds.h"
#include "database/SearchIndex.h"
#include "platform/services/Database.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace bench;
using Clock = std::chrono::steady_clock;

// How the places of a side-index guide are named.
enum class Names { ordinary, word43, words6, words64 };

const char* labelOf(Names names) {
  switch (names) {
    case Names::ordinary:
      return "ordinary";
    case Names::word43:
      return "one word of 43 letters";
    case Names::words6:
      return "32 words of 6 letters";
    case Names::words64:
      return "32 words of 64 letters";
  }
  return "";
}

// `words` words of `letters` letters drawn apart (the same for the same seed).
std::string drawnName(size_t words, size_t letters, uint64_t& seed) {
  std::string out;
  for (size_t w = 0; w < words; ++w) {
    if (w > 0) out += ' ';
    for (size_t i = 0; i < letters; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      out += static_cast<char>('a' + (seed >> 33) % 26);
    }
  }
  return out;
}

struct Settings {
  std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "zarbuto").string();
  std::string before;  // an earlier build of the program, or ""
  double timeLimitSeconds = 900;
  int repetitions = 3;
};

// The guide of `places` places named as `names` says, at `path`.
void makeGuide(int places, Names names, const std::string& path) {
  guide::SyntheticOptions options;
  options.places = places;
  options.seed = kSeed;
  options.pictureBytes = kPictureBytes;
  guide::GuideDescription d = guide::syntheticDescription(options);
  uint64_t seed = 2026;
  int serial = 0;
  for (guide::Restaurant& place : d.restaurants) {
    if (names == Names::ordinary) break;
    place.name = names == Names::word43   ? drawnName(1, 43, seed)
                 : names == Names::words6 ? drawnName(32, 6, seed)
                                          : drawnName(32, 64, seed);
    place.search_name = guide::searchNameFor(*place.name);
    place.address = "Calle " + std::to_string(++serial % 97);
  }
  std::string error;
  if (!guide::buildGuide(d, path, std::string(kBenchGuideKey), &error))
    throw std::runtime_error("cannot build the guide: " + error);
}

struct Build {
  double seconds = 0;
  double cpuSeconds = 0;
  uint64_t indexBytes = 0;
  uint64_t textBytes = 0;
  bool built = false;
};

// The index built in this process into `folder`.
Build buildInProcess(const std::string& guidePath, const std::string& folder) {
  Build out;
  auto guide = platform::DatabaseQueue::open(guidePath, platform::kOpenReadOnly);
  if (!guide) throw std::runtime_error("cannot open " + guidePath);
  guide->inDatabase([&](platform::Database& db) {
    if (!db.setKey(kBenchGuideKey)) throw std::runtime_error("cannot key " + guidePath);
    auto rows = db.executeQuery("SELECT name, address FROM restaurants");
    while (rows && rows->next()) {
      out.textBytes += rows->stringForColumn(0).value_or("").size();
      out.textBytes += rows->stringForColumn(1).value_or("").size();
    }
  });
  const std::string target = folder + "/fts.db";
  const double cpuBefore = cpuSeconds();
  const auto start = Clock::now();
  out.built = SearchIndex::build(*guide, target, kVersionDate);
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  out.cpuSeconds = cpuSeconds() - cpuBefore;
  guide->close();
  std::error_code ignored;
  out.indexBytes = fs::file_size(target, ignored);
  fs::remove(target, ignored);
  return out;
}

// Runs `work` in a child process and hands back what it wrote into a value of `T`.
template <typename T, typename Work>
T apart(Work&& work) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    close(pipeEnds[0]);
    int status = 0;
    try {
      const T value = work();
      if (write(pipeEnds[1], &value, sizeof value) != static_cast<ssize_t>(sizeof value))
        status = 1;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "sideindex_bench: %s\n", error.what());
      status = 1;
    }
    std::fflush(nullptr);
    _exit(status);
  }
  close(pipeEnds[1]);
  T value{};
  const ssize_t got = read(pipeEnds[0], &value, sizeof value);
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got != static_cast<ssize_t>(sizeof value) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the work of a child process failed");
  return value;
}

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMegabytes = 0;
  bool killed = false;
  bool exitedWell = false;
};

// `program` on `script` in the container at `root`, the environment with `env` set.
Run runScripted(const Settings& settings, const std::string& program, const std::string& root,
                const std::string& scriptText, const std::map<std::string, std::string>& env = {}) {
  const std::string script = root + "/script.txt";
  std::ofstream(script) << scriptText;
  // Background work (a patch, a download) may take long: the script waits for it.
  const ChildRun ran = runChild({{program, "--home", root, "--script", script, "--work-limit",
                                  std::to_string(static_cast<int>(settings.timeLimitSeconds))},
                                 "/dev/null",
                                 env,
                                 settings.timeLimitSeconds});
  Run run;
  run.seconds = ran.seconds;
  run.cpuSeconds = ran.cpuSeconds;
  run.peakMegabytes = ran.peakMegabytes;
  run.killed = ran.killed;
  run.exitedWell = WIFEXITED(ran.status) && WEXITSTATUS(ran.status) == 0;
  return run;
}

Run median(const std::vector<Run>& runs) {
  Run m;
  m.seconds = medianOf(runs, &Run::seconds);
  m.cpuSeconds = medianOf(runs, &Run::cpuSeconds);
  m.peakMegabytes = medianOf(runs, &Run::peakMegabytes);
  m.killed = std::any_of(runs.begin(), runs.end(), [](const Run& r) { return r.killed; });
  m.exitedWell = std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.exitedWell; });
  return m;
}

// The launch after a first one, median of the repetitions.
Run laterLaunches(const Settings& settings, const std::string& program, const std::string& root) {
  std::vector<Run> later;
  for (int r = 0; r < settings.repetitions; ++r)
    later.push_back(runScripted(settings, program, root, "screen\n"));
  return median(later);
}

struct Quit {
  double firstScreen = 0;  // from the start to the first screen
  double seconds = 0;      // from the line written to the exit
  bool answered = false;
  std::vector<std::string> left;  // in Caches, besides the index and the analytics log
  Run next;                       // the launch after it
};

// `program` at a pipe in the container at `root`: `quit` `delay` seconds after the first screen
// is shown; then the next launch.
Quit quitWhileBuilding(const Settings& settings, const std::string& program,
                       const std::string& root, double delay) {
  Quit out;
  {
    PipedProgram piped({program, "--home", root}, {});
    const std::optional<PipedProgram::Found> shown =
        piped.waitFor("screen ", 0, settings.timeLimitSeconds);
    out.answered = shown.has_value();
    if (shown) out.firstScreen = std::chrono::duration<double>(shown->at - piped.started()).count();
    std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    const auto written = piped.write("quit\n");
    piped.waitForExit();
    out.seconds = std::chrono::duration<double>(Clock::now() - written).count();
  }
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(root + "/Library/Caches", ignored)) {
    const std::string name = entry.path().filename().string();
    if (name != "fts.db" && name != "analytics.log") {
      out.left.push_back(name + " (" + std::to_string(fs::file_size(entry.path(), ignored)) +
                         " bytes)");
    }
  }
  out.next = runScripted(settings, program, root, "screen\n");
  return out;
}

std::string megabytesText(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

std::string runCells(const Run& run) {
  char text[128];
  std::snprintf(text, sizeof text, "%.2f s%s | %.2f s | %.1f MB", run.seconds,
                run.killed ? " (killed)" : (run.exitedWell ? "" : " (failed)"), run.cpuSeconds,
                run.peakMegabytes);
  return text;
}

// The programs measured: this build's, then the earlier one when given.
std::vector<std::pair<std::string, std::string>> programsOf(const Settings& settings) {
  std::vector<std::pair<std::string, std::string>> programs = {{"this build", settings.program}};
  if (!settings.before.empty()) programs.emplace_back("before", settings.before);
  return programs;
}

void sideIndexRuns(const Settings& settings, const std::vector<int>& sizes,
                   const std::string& guides, RunFolder& run) {
  struct Row {
    int places;
    Names names;
    Build build;
    std::string program;
    Run first;
    uint64_t firstIndexBytes = 0;
    Run later;
    Quit quit;
  };
  std::vector<Row> rows;
  int serial = 0;
  for (int places : sizes) {
    for (Names names : {Names::ordinary, Names::word43, Names::words6, Names::words64}) {
      const std::string guidePath = (guides.empty() ? run.path() : guides) + "/sideindex-" +
                                    std::to_string(places) + "-seed" + std::to_string(kSeed) +
                                    "-names" + std::to_string(static_cast<int>(names)) + ".db";
      std::fprintf(stderr, "The %d-place guide (%s) ...\n", places, labelOf(names));
      const Build build = apart<Build>([&] {
        if (!fs::exists(guidePath)) makeGuide(places, names, guidePath);
        return buildInProcess(guidePath, run.path());
      });
      for (const auto& [label, program] : programsOf(settings)) {
        Row row{places, names, build, label, {}, 0, {}, {}};
        const std::string root = run.path() + "/home-" + std::to_string(++serial);
        makeHome(root, guidePath);
        row.first = runScripted(settings, program, root, "screen\n");
        std::error_code ignored;
        row.firstIndexBytes = fs::file_size(root + "/Library/Caches/fts.db", ignored);
        row.later = laterLaunches(settings, program, root);
        fs::remove_all(root, ignored);
        const std::string quitRoot = run.path() + "/home-" + std::to_string(++serial);
        makeHome(quitRoot, guidePath);
        row.quit = quitWhileBuilding(settings, program, quitRoot, row.first.seconds / 2);
        fs::remove_all(quitRoot, ignored);
        rows.push_back(std::move(row));
      }
      std::error_code ignored;
      if (guides.empty()) fs::remove(guidePath, ignored);
    }
  }

  std::printf(
      "\n| places | names | text | index built here | × text | build time | build CPU |\n"
      "|---:|---|---:|---:|---:|---:|---:|\n");
  for (const Row& row : rows) {
    if (row.program != "this build") continue;
    std::printf("| %d | %s | %s | %s%s | %.1f | %.2f s | %.2f s |\n", row.places,
                labelOf(row.names), megabytesText(row.build.textBytes).c_str(),
                megabytesText(row.build.indexBytes).c_str(), row.build.built ? "" : " (failed)",
                static_cast<double>(row.build.indexBytes) /
                    static_cast<double>(std::max<uint64_t>(row.build.textBytes, 1)),
                row.build.seconds, row.build.cpuSeconds);
  }
  std::printf(
      "\n| places | names | program | launch | time | CPU | peak memory | index in Caches | × "
      "text |\n|---:|---|---|---|---:|---:|---:|---:|---:|\n");
  for (const Row& row : rows) {
    std::printf("| %d | %s | %s | first (builds the index) | %s | %s | %.1f |\n", row.places,
                labelOf(row.names), row.program.c_str(), runCells(row.first).c_str(),
                megabytesText(row.firstIndexBytes).c_str(),
                static_cast<double>(row.firstIndexBytes) /
                    static_cast<double>(std::max<uint64_t>(row.build.textBytes, 1)));
    std::printf("| %d | %s | %s | later | %s | | |\n", row.places, labelOf(row.names),
                row.program.c_str(), runCells(row.later).c_str());
  }
  std::printf(
      "\n| places | names | program | first screen at a terminal | quit half a first launch after "
      "it | left in Caches | the launch after it |\n|---:|---|---|---:|---:|---|---:|\n");
  for (const Row& row : rows) {
    std::string left;
    for (const std::string& name : row.quit.left) left += (left.empty() ? "" : ", ") + name;
    std::printf("| %d | %s | %s | %.2f s%s | %.2f s | %s | %.2f s |\n", row.places,
                labelOf(row.names), row.program.c_str(), row.quit.firstScreen,
                row.quit.answered ? "" : " (none)", row.quit.seconds,
                left.empty() ? "nothing" : left.c_str(), row.quit.next.seconds);
  }
  std::fflush(stdout);
}

// The patch of one statement that makes the first place's name of the guide's descriptions.
constexpr const char* kLongNameStatement =
    "UPDATE restaurants SET name=(SELECT replace(group_concat(a.description,''),' ','') FROM "
    "(SELECT description FROM restaurants LIMIT 20000) a,(SELECT id FROM restaurants LIMIT 125) "
    "b) WHERE id=(SELECT min(id) FROM restaurants)";

// What the container's guide holds: its file's bytes and those of its first place's name. Read
// apart: the name may be long, and the programs' peak memory would count it.
std::pair<uint64_t, int64_t> guideHeld(const std::string& root);

std::pair<uint64_t, int64_t> guideHeldHere(const std::string& root) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(root + "/Documents", ignored)) {
    if (entry.path().extension() != ".db") continue;
    int64_t nameBytes = -1;
    RawDatabase db(entry.path().string(), SQLITE_OPEN_READONLY, kBenchGuideKey);
    db.query("SELECT length(CAST(name AS BLOB)) FROM restaurants ORDER BY id LIMIT 1", {},
             [&](sqlite3_stmt* row) { nameBytes = sqlite3_column_int64(row, 0); });
    return {fs::file_size(entry.path(), ignored), nameBytes};
  }
  return {0, -1};
}

std::pair<uint64_t, int64_t> guideHeld(const std::string& root) {
  return apart<std::pair<uint64_t, int64_t>>([&] { return guideHeldHere(root); });
}

// A copy of the guide at `guide` whose places hold what a guide may hold of the texts every
// launch reads (GuideBounds.h), in words of the guide's kind (ASCII): each name of 64 bytes (64
// characters, each 4 bytes in the place table's copy for the edit distance) but four of 256
// KiB, which take the 1 MiB the names may hold besides, each search name 64 bytes, address 128
// and phone 64.
void makeGuideAtTheBounds(const std::string& guide, const std::string& out) {
  fs::copy_file(guide, out);
  RawDatabase db(out, SQLITE_OPEN_READWRITE, kBenchGuideKey);
  const std::string filler =
      "de la esquina del barrio viejo, abierto de la manana a la noche con su terraza sobre el "
      "mar y la musica de los domingos";
  const bool made =
      db.exec("UPDATE restaurants SET name = substr('Paladar ' || id || ' ' || '" + filler +
              "', 1, 64), address = substr('Calle ' || (id % 300) || ' No. ' || id || ' ' || '" +
              filler + filler +
              "', 1, 128), phone = substr('+53 7 ' || (8300000 + id) || ', +53 5 ' || (2000000 + "
              "id) || ', ' || '" +
              filler + "', 1, 64)") &&
      db.exec("UPDATE restaurants SET search_name = lower(name)") &&
      db.exec(
          "UPDATE restaurants SET name = substr(replace(hex(zeroblob(131072)), '0', 'ab'), "
          "1, 262144) WHERE id IN (1, 2, 3, 4)") &&
      db.exec("VACUUM");
  if (!made) throw std::runtime_error("cannot make the guide at the bounds");
  auto queue = platform::DatabaseQueue::open(out, platform::kOpenReadOnly);
  std::optional<std::string> over;
  queue->inDatabase([&](platform::Database& d) {
    d.setKey(kBenchGuideKey);
    over = guide_bounds::firstOver(d);
  });
  queue->close();
  if (over) throw std::runtime_error("the guide at the bounds is over them: " + *over);
}

void longNameRuns(const Settings& settings, RunFolder& run) {
  constexpr int kPlaces = 50'000;
  const std::string guide = (fs::path(cacheFolder()) /
                             ("guide-" + std::to_string(kPlaces) + "-seed" + std::to_string(kSeed) +
                              "-pic" + std::to_string(kPictureBytes) + ".db"))
                                .string();
  const std::string site = run.path() + "/long-name-site";
  const std::string atTheBounds = run.path() + "/at-the-bounds.db";
  // The guide (made once, in the cache) and the site: the same guide dated 20170315, and the
  // patch to it; the guide at the bounds. Made apart, so that the programs' peak memory does not
  // count this work's.
  apart<int>([&] {
    if (cachedGuide(kPlaces) != guide) throw std::runtime_error("another cached guide");
    makeGuideAtTheBounds(guide, atTheBounds);
    const std::string newer = datedCopy(guide, kPatchedDate, run.path() + "/newer.db");
    const std::string patchFile =
        run.path() + "/" + guide::patchFileName(kVersionDate, kPatchedDate);
    if (!guide::buildPatch(
            std::vector<std::string>{kLongNameStatement, std::string("UPDATE extras SET val = '") +
                                                             kPatchedDate +
                                                             "' WHERE key = 'version_date'"},
            patchFile))
      throw std::runtime_error("cannot build the patch");
    std::string error;
    if (!guide::publishUpdateFolder(newer, site, "http://127.0.0.1:1", {patchFile},
                                    std::string(kBenchGuideKey), std::string(kArchivePassword),
                                    nullptr, &error))
      throw std::runtime_error(error);
    return 0;
  });
  StaticServer server(site);
  pointSiteAt(site, server.url());
  const std::map<std::string, std::string> updating = {
      {"ZARBUTO_UPDATE_SERVER_HOST", server.url()},
      {"ZARBUTO_PATCH_ARCHIVE_PASSWORD", kArchivePassword}};

  std::printf(
      "\n| program | guide | step | time | CPU | peak memory | guide in Documents | first place's "
      "name |\n|---|---|---|---:|---:|---:|---:|---:|\n");
  int serial = 0;
  for (const auto& [label, program] : programsOf(settings)) {
    std::fprintf(stderr, "The 50,000-place guide and the patch of one long name (%s) ...\n",
                 label.c_str());
    const std::string root = run.path() + "/name-" + std::to_string(++serial);
    makeHome(root, guide);
    runScripted(settings, program, root, "screen\n");  // its side index, as a phone has it
    const Run update =
        runScripted(settings, program, root, "tap [menu]\ntap Information\ntap Update\n", updating);
    auto [updatedBytes, updatedName] = guideHeld(root);
    std::printf("| %s | patched | update | %s | %s | %lld bytes |\n", label.c_str(),
                runCells(update).c_str(), megabytesText(updatedBytes).c_str(),
                static_cast<long long>(updatedName));
    const Run first = runScripted(settings, program, root, "screen\n");
    std::error_code ignored;
    const uint64_t index = fs::file_size(root + "/Library/Caches/fts.db", ignored);
    std::printf("| %s | patched | first launch (index %s) | %s | %s | %lld bytes |\n",
                label.c_str(), megabytesText(index).c_str(), runCells(first).c_str(),
                megabytesText(updatedBytes).c_str(), static_cast<long long>(updatedName));
    const Run later = laterLaunches(settings, program, root);
    std::printf("| %s | patched | later launch | %s | %s | %lld bytes |\n", label.c_str(),
                runCells(later).c_str(), megabytesText(updatedBytes).c_str(),
                static_cast<long long>(updatedName));
    fs::remove_all(root, ignored);

    const std::string baseRoot = run.path() + "/name-" + std::to_string(++serial);
    makeHome(baseRoot, guide);
    const Run baseFirst = runScripted(settings, program, baseRoot, "screen\n");
    const uint64_t baseIndex = fs::file_size(baseRoot + "/Library/Caches/fts.db", ignored);
    const Run baseline = laterLaunches(settings, program, baseRoot);
    auto [baseBytes, baseName] = guideHeld(baseRoot);
    std::printf("| %s | real texts (baseline) | first launch (index %s) | %s | %s | %lld bytes |\n",
                label.c_str(), megabytesText(baseIndex).c_str(), runCells(baseFirst).c_str(),
                megabytesText(baseBytes).c_str(), static_cast<long long>(baseName));
    std::printf("| %s | real texts (baseline) | later launch | %s | %s | %lld bytes |\n",
                label.c_str(), runCells(baseline).c_str(), megabytesText(baseBytes).c_str(),
                static_cast<long long>(baseName));
    fs::remove_all(baseRoot, ignored);
    std::fflush(stdout);
  }
  // The same places holding all a guide may hold of those texts (this build).
  const std::string boundsRoot = run.path() + "/name-" + std::to_string(++serial);
  makeHome(boundsRoot, atTheBounds);
  const Run first = runScripted(settings, settings.program, boundsRoot, "screen\n");
  std::error_code ignored;
  const uint64_t index = fs::file_size(boundsRoot + "/Library/Caches/fts.db", ignored);
  const Run later = laterLaunches(settings, settings.program, boundsRoot);
  auto [boundsBytes, boundsName] = guideHeld(boundsRoot);
  std::printf("| this build | at the bounds | first launch (index %s) | %s | %s | %lld bytes |\n",
              megabytesText(index).c_str(), runCells(first).c_str(),
              megabytesText(boundsBytes).c_str(), static_cast<long long>(boundsName));
  std::printf("| this build | at the bounds | later launch | %s | %s | %lld bytes |\n",
              runCells(later).c_str(), megabytesText(boundsBytes).c_str(),
              static_cast<long long>(boundsName));
  fs::remove_all(boundsRoot, ignored);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {5000};
  Settings settings;
  std::string guides;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--places" && i + 1 < argc) {
      sizes.clear();
      for (const std::string& size : commaSeparated(argv[++i])) sizes.push_back(std::stoi(size));
    } else if (arg == "--repetitions" && i + 1 < argc) {
      settings.repetitions = std::max(1, std::stoi(argv[++i]));
    } else if (arg == "--time-limit" && i + 1 < argc) {
      settings.timeLimitSeconds = std::stod(argv[++i]);
    } else if (arg == "--program" && i + 1 < argc) {
      settings.program = argv[++i];
    } else if (arg == "--before" && i + 1 < argc) {
      settings.before = argv[++i];
    } else if (arg == "--only" && i + 1 < argc &&
               (std::string(argv[i + 1]) == "index" || std::string(argv[i + 1]) == "name")) {
      only = argv[++i];
    } else if (arg == "--guides" && i + 1 < argc) {
      guides = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--places N,N…] [--repetitions R] [--program PATH] [--before PATH] "
                   "[--only index|name] [--time-limit SECONDS] [--guides FOLDER]\n",
                   argv[0]);
      return 2;
    }
  }
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  // The program's update check has no server to ask, but where a step names one.
  unsetenv("ZARBUTO_UPDATE_SERVER_HOST");

  RunFolder run;
  if (only != "name") sideIndexRuns(settings, sizes, guides, run);
  if (only != "index") longNameRuns(settings, run);
  return 0;
}
