// The side index of places whose names are long words drawn apart, beside the same places with
// ordinary names, in one run.
//
// Guides: the synthetic guide of N places (seed 7, the other benchmarks' guides), and the same
// guide whose every place is named by 32 words of 64 letters (a to z) drawn apart, its search
// name made from that name as the guide builder makes it; every other row is the same. Each
// guide is made in the run's folder.
//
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
//            the work in the background), then `quit` typed at once (the index is being built),
//            timed from the line written to the program's exit; and what it leaves in Caches
//            beside the index and the analytics log.
// Another build of the program (an earlier version, say) is measured with --program; the
// in-process build is always this build's. The guides are made, and the index built in
// process, in a child process: a child's peak memory (wait4) counts the memory of the process
// it was spawned from. With --guides FOLDER the guides are kept there and reused by later runs.
// Run: sideindex_bench [--places 9500,1000] [--repetitions 3] [--program PATH]
//                      [--time-limit 600] [--guides FOLDER]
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
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BenchGuides.h"
#include "PipedProgram.h"
#include "database/SearchIndex.h"
#include "platform/services/Database.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace bench;
using Clock = std::chrono::steady_clock;

constexpr size_t kWords = 32;
constexpr size_t kLetters = 64;

struct Settings {
  std::string program = (fs::read_symlink("/proc/self/exe").parent_path() / "zarbuto").string();
  double timeLimitSeconds = 600;
  int repetitions = 3;
};

// `kWords` words of `kLetters` letters drawn apart (the same for the same seed).
std::string drawnName(uint64_t& seed) {
  std::string out;
  for (size_t w = 0; w < kWords; ++w) {
    if (w > 0) out += ' ';
    for (size_t i = 0; i < kLetters; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      out += static_cast<char>('a' + (seed >> 33) % 26);
    }
  }
  return out;
}

// The guide of `places` places, its names drawn when `longWords`, at `path`.
void makeGuide(int places, bool longWords, const std::string& path) {
  guide::SyntheticOptions options;
  options.places = places;
  options.seed = kSeed;
  options.pictureBytes = kPictureBytes;
  guide::GuideDescription d = guide::syntheticDescription(options);
  if (longWords) {
    uint64_t seed = 2026;
    for (guide::Restaurant& place : d.restaurants) {
      place.name = drawnName(seed);
      place.search_name = guide::searchNameFor(*place.name);
    }
  }
  std::string error;
  if (!guide::buildGuide(d, path, std::string(kBenchGuideKey), &error))
    throw std::runtime_error("cannot build the guide: " + error);
}

double cpuSecondsOfThisProcess() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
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
  const double cpuBefore = cpuSecondsOfThisProcess();
  const auto start = Clock::now();
  out.built = SearchIndex::build(*guide, target, kVersionDate);
  out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  out.cpuSeconds = cpuSecondsOfThisProcess() - cpuBefore;
  guide->close();
  std::error_code ignored;
  out.indexBytes = fs::file_size(target, ignored);
  fs::remove(target, ignored);
  return out;
}

// Makes the guide at `guidePath` (unless it is there) and builds its index in a child process;
// what the build measured.
Build prepareApart(int places, bool longWords, const std::string& guidePath,
                   const std::string& folder) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    close(pipeEnds[0]);
    int status = 0;
    try {
      if (!fs::exists(guidePath)) makeGuide(places, longWords, guidePath);
      const Build build = buildInProcess(guidePath, folder);
      if (write(pipeEnds[1], &build, sizeof build) != static_cast<ssize_t>(sizeof build))
        status = 1;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "sideindex_bench: %s\n", error.what());
      status = 1;
    }
    std::fflush(nullptr);
    _exit(status);
  }
  close(pipeEnds[1]);
  Build build;
  const ssize_t got = read(pipeEnds[0], &build, sizeof build);
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (got != static_cast<ssize_t>(sizeof build) || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("cannot make the guide or build its index");
  return build;
}

struct Run {
  double seconds = 0;
  double cpuSeconds = 0;
  double peakMegabytes = 0;
  bool killed = false;
  bool exitedWell = false;
};

// The program on a one-command script in the container at `root`.
Run runScripted(const Settings& settings, const std::string& root) {
  const std::string script = root + "/script.txt";
  std::ofstream(script) << "screen\n";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> args = {settings.program, "--home", root, "--script", script};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, settings.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + settings.program);
  Run run;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t ended = wait4(pid, &status, WNOHANG, &usage);
    if (ended == pid || (ended < 0 && errno != EINTR)) break;
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (!run.killed && elapsed > settings.timeLimitSeconds) {
      kill(pid, SIGKILL);
      run.killed = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.exitedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

struct Quit {
  double firstScreen = 0;  // from the start to the first screen
  double seconds = 0;      // from the line written to the exit
  bool answered = false;
  std::vector<std::string> left;  // in Caches, besides the index and the analytics log
};

// The program at a pipe in the container at `root`: `quit` once the first screen is shown.
Quit quitWhileBuilding(const Settings& settings, const std::string& root) {
  Quit out;
  {
    PipedProgram program({settings.program, "--home", root}, {});
    const std::optional<PipedProgram::Found> shown =
        program.waitFor("screen ", 0, settings.timeLimitSeconds);
    out.answered = shown.has_value();
    if (shown)
      out.firstScreen = std::chrono::duration<double>(shown->at - program.started()).count();
    const auto written = program.write("quit\n");
    program.waitForExit();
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
  return out;
}

std::string megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

Run median(std::vector<Run> runs) {
  auto middle = [&](auto key) {
    std::sort(runs.begin(), runs.end(),
              [&](const Run& a, const Run& b) { return key(a) < key(b); });
    return key(runs[runs.size() / 2]);
  };
  Run m;
  m.seconds = middle([](const Run& r) { return r.seconds; });
  m.cpuSeconds = middle([](const Run& r) { return r.cpuSeconds; });
  m.peakMegabytes = middle([](const Run& r) { return r.peakMegabytes; });
  m.killed = std::any_of(runs.begin(), runs.end(), [](const Run& r) { return r.killed; });
  m.exitedWell = std::all_of(runs.begin(), runs.end(), [](const Run& r) { return r.exitedWell; });
  return m;
}

void printRun(int places, const char* names, const char* step, const Run& run,
              const std::string& index) {
  std::printf("| %d | %s | %s%s | %.2f s | %.2f s | %.1f MB | %s |\n", places, names, step,
              run.killed ? " (killed)" : (run.exitedWell ? "" : " (failed)"), run.seconds,
              run.cpuSeconds, run.peakMegabytes, index.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {9500, 1000};
  Settings settings;
  std::string guides;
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
    } else if (arg == "--guides" && i + 1 < argc) {
      guides = argv[++i];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--places N,N…] [--repetitions R] [--time-limit SECONDS] "
                   "[--program PATH] [--guides FOLDER]\n",
                   argv[0]);
      return 2;
    }
  }
  setenv("ZARBUTO_GUIDE_KEY", kBenchGuideKey, 1);
  // The program's update check has no server to ask.
  unsetenv("ZARBUTO_UPDATE_SERVER_HOST");

  RunFolder run;
  struct Row {
    int places;
    const char* names;
    Build build;
    Run first;
    uint64_t firstIndexBytes = 0;
    Run later;
    Quit quit;
  };
  std::vector<Row> rows;
  int serial = 0;
  for (int places : sizes) {
    for (bool longWords : {false, true}) {
      Row row{places, longWords ? "32 words of 64 letters" : "ordinary", {}, {}, 0, {}, {}};
      const std::string guidePath = (guides.empty() ? run.path() : guides) + "/sideindex-" +
                                    std::to_string(places) + "-seed" + std::to_string(kSeed) +
                                    (longWords ? "-long" : "") + ".db";
      std::fprintf(stderr, "The %d-place guide (%s names) ...\n", places, row.names);
      row.build = prepareApart(places, longWords, guidePath, run.path());

      const std::string root = run.path() + "/home-" + std::to_string(++serial);
      makeHome(root, guidePath);
      row.first = runScripted(settings, root);
      std::error_code ignored;
      row.firstIndexBytes = fs::file_size(root + "/Library/Caches/fts.db", ignored);
      std::vector<Run> later;
      for (int r = 0; r < settings.repetitions; ++r) later.push_back(runScripted(settings, root));
      row.later = median(later);
      fs::remove_all(root, ignored);

      const std::string quitRoot = run.path() + "/home-" + std::to_string(++serial);
      makeHome(quitRoot, guidePath);
      row.quit = quitWhileBuilding(settings, quitRoot);
      fs::remove_all(quitRoot, ignored);
      if (guides.empty()) fs::remove(guidePath, ignored);
      rows.push_back(std::move(row));
    }
  }

  std::printf(
      "\n| places | names | text | index built here | × text | build time | build CPU |\n"
      "|---:|---|---:|---:|---:|---:|---:|\n");
  for (const Row& row : rows) {
    std::printf("| %d | %s | %s | %s%s | %.1f | %.2f s | %.2f s |\n", row.places, row.names,
                megabytes(row.build.textBytes).c_str(), megabytes(row.build.indexBytes).c_str(),
                row.build.built ? "" : " (failed)",
                static_cast<double>(row.build.indexBytes) /
                    static_cast<double>(std::max<uint64_t>(row.build.textBytes, 1)),
                row.build.seconds, row.build.cpuSeconds);
  }
  std::printf(
      "\n| places | names | launch | time | CPU | peak memory | index in Caches |\n"
      "|---:|---|---|---:|---:|---:|---:|\n");
  for (const Row& row : rows) {
    printRun(row.places, row.names, "first (builds the index)", row.first,
             megabytes(row.firstIndexBytes));
    printRun(row.places, row.names, "later", row.later, "");
  }
  std::printf(
      "\n| places | names | first screen at a terminal | quit while the index is built | left in "
      "Caches |\n|---:|---|---:|---:|---|\n");
  for (const Row& row : rows) {
    std::string left;
    for (const std::string& name : row.quit.left) left += (left.empty() ? "" : ", ") + name;
    std::printf("| %d | %s | %.2f s%s | %.2f s | %s |\n", row.places, row.names,
                row.quit.firstScreen, row.quit.answered ? "" : " (none)", row.quit.seconds,
                left.empty() ? "nothing" : left.c_str());
  }
  return 0;
}
