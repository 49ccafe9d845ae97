// The settings file as the app meets it: reading and writing back a large ordinary file, a file
// of texts shared under many keys and a file Python's plistlib wrote, by the user defaults of
// this build (the store's load, then one change written back) beside a plain read of the file's
// bytes, in the same run; and, when the build found libplist (Debian's libplist-dev), beside
// libplist's reading (plist_from_memory) and writing (plist_to_bin) of the same files. Then the
// malformed files the settings tests use, through both readers. Then the app's launch with each
// file, as a person meets it: the zarbuto program of this build in a fresh container.
//
// Each measure runs in a process of its own, started from this program: the CPU time of the step
// (user and system: the wall clock of a busy machine says more of the machine than of the step),
// and the peak resident memory after it (VmHWM) above what the process took before it, or the
// signal that ended it, or the time limit that did (a measure is killed after --time-limit
// seconds, and may take at most 6 GB). A launch is timed from start to exit, with its CPU time
// and peak memory (wait4; the files are made in a child, so that this program stays small). The
// figures are medians of --repetitions runs.
// Run: settings_bench [--repetitions 3] [--time-limit 60] [--skip-launch]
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ChildRun.h"
#include "platform/foundation/BinaryPropertyList.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyList.h"

#ifdef ZARBUTO_BENCH_LIBPLIST
#include <plist/plist.h>
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The process's CPU time so far (steadier than the wall clock on a busy machine).
double cpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The peak resident memory of this process's memory (VmHWM: unlike getrusage's figure, not the
// peak of the process it was started from).
double peakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::atof(line.c_str() + 6) / 1024.0;  // kB
  }
  return 0;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(fs::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// --- The files ---

// A binary property list of `objects` (each given its reference size), hand-made as a damaged
// or hostile file is.
std::string binaryFile(const std::vector<std::string>& objects, uint8_t refSize) {
  std::string bytes = "bplist00";
  std::vector<uint64_t> offsets;
  for (const std::string& object : objects) {
    offsets.push_back(bytes.size());
    bytes += object;
  }
  const uint64_t table = bytes.size();
  for (uint64_t offset : offsets) {
    for (int k = 3; k >= 0; --k) bytes += static_cast<char>((offset >> (8 * k)) & 0xFF);
  }
  auto eight = [](uint64_t value) {
    std::string out;
    for (int k = 7; k >= 0; --k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
    return out;
  };
  bytes += std::string(6, '\0') + '\x04' + static_cast<char>(refSize);
  bytes += eight(objects.size()) + eight(0) + eight(table);
  return bytes;
}

std::string reference(uint64_t index, uint8_t size) {
  std::string out;
  for (int k = size - 1; k >= 0; --k) out += static_cast<char>((index >> (8 * k)) & 0xFF);
  return out;
}

struct Malformed {
  std::string name;
  std::string bytes;
};

std::vector<Malformed> malformedFiles() {
  std::vector<Malformed> files;
  platform::PlistDictionary small{{"a", "hello"}, {"b", platform::PlistArray{1, 2, 3}}};
  const std::string good = platform::writeBinaryPlist(small);
  files.push_back({"truncated", good.substr(0, good.size() - 10)});
  files.push_back({"a cycle", binaryFile({std::string("\xa1\x00", 2)}, 1)});
  {
    std::string bytes = binaryFile({"\xa1\x01", "\x09"}, 1);
    bytes[bytes.size() - 33] = '\x7f';  // the last offset, far past the objects
    files.push_back({"an offset out of range", bytes});
  }
  {
    std::vector<std::string> deep;
    for (uint64_t i = 0; i < 100'000; ++i) deep.push_back("\xa1" + reference(i + 1, 4));
    deep.push_back("\x09");
    files.push_back({"100,000 levels deep", binaryFile(deep, 4)});
  }
  {
    std::vector<std::string> shared;  // 40 arrays, each holding the next twice: 2^40 values
    for (uint64_t i = 0; i < 40; ++i) shared.push_back("\xa2" + std::string(2, char(i + 1)));
    shared.push_back("\x09");
    files.push_back({"40 arrays each twice in the one before", binaryFile(shared, 1)});
  }
  const std::string twoToSixty = reference(uint64_t{1} << 60, 8);
  files.push_back(
      {"an array counted 2^60", binaryFile({"\xaf\x13" + twoToSixty + "\x01", "\x09"}, 1)});
  files.push_back({"a text counted 2^60", binaryFile({"\x5f\x13" + twoToSixty + "abc"}, 1)});
  files.push_back({"a surrogate alone", binaryFile({std::string("\x61\xdc\x00", 3)}, 1)});
  files.push_back({"a NUL in a text", binaryFile({std::string("\x53"
                                                              "a\0b",
                                                              4)},
                                                 1)});
  files.push_back(
      {"a date in 2100", binaryFile({std::string("\x33\x41\xe7\x18\x00\x00\x00\x00\x00", 9)}, 1)});
  files.push_back({"bad UTF-8 (XML)",
                   "<plist><string>a\xff\xfe"
                   "b</string></plist>"});
  files.push_back({"an escape of a character XML holds (XML)",
                   "<plist><dict><key>notes_1</key><string>a<chars>1F642</chars>b</string>"
                   "</dict></plist>"});
  files.push_back({"an escape of no character (XML)",
                   "<plist><dict><key>notes_1</key><string>a<chars>D800</chars>b</string>"
                   "</dict></plist>"});
  return files;
}

// The three settings files: an ordinary one of 41 MB (4,100 notes of 10,000 characters, each its
// own, and three lists of places, written by this build), one of 39 texts of 1 MB each under 23
// keys and one of 30 keys over two texts of 1.5 MB with a note (both written by plistlib).
struct SettingsFile {
  std::string name;
  std::string path;
};

void runPython(const std::string& code) {
  const std::string command = "python3 -c \"" + code + "\"";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("python3 failed");
}

std::vector<SettingsFile> settingsFiles(const std::string& folder) {
  return {{"ordinary, 41 MB", folder + "/ordinary.plist"},
          {"39 texts under 23 keys, 39 MB", folder + "/shared39.plist"},
          {"plistlib, 30 keys over 2 texts, 3 MB", folder + "/shared3.plist"}};
}

void makeSettingsFiles(const std::string& folder) {
  const std::vector<SettingsFile> files = settingsFiles(folder);
  platform::PlistDictionary ordinary;
  for (int i = 0; i < 4100; ++i) {
    std::string note = std::to_string(i) + " ";
    while (note.size() < 10'000) note += char('a' + (note.size() * 7) % 26);
    ordinary["notes_" + std::to_string(i)] = note;
  }
  platform::PlistArray places;
  for (int64_t id = 1; id < 20'000; id += 3) places.push_back(id);
  ordinary["favoritos"] = places;
  ordinary["visitados"] = places;
  ordinary["porVisitar"] = places;
  std::ofstream(files[0].path, std::ios::binary) << platform::writeBinaryPlist(ordinary);
  runPython(
      "import plistlib; plistlib.dump({'k%02d-%02d' % (i, j): chr(65 + i) * 1_000_000 "
      "for i in range(39) for j in range(23)}, open('" +
      files[1].path + "', 'wb'), fmt=plistlib.FMT_BINARY)");
  runPython(
      "import plistlib; d = {'key-%02d' % i: ('a' if i % 2 else 'b') * 1_500_000 for i "
      "in range(30)}; d['notes_10'] = 'Mesa junto a la ventana'; plistlib.dump(d, open('" +
      files[2].path + "', 'wb'), fmt=plistlib.FMT_BINARY)");
}

// --- One measure, in a process of its own ---

// Prints "readSeconds readMB writeSeconds writeMB writtenBytes outcome", the memory above what
// the process took before the step.
int measureChild(const std::string& how, const std::string& path) {
  const double own = peakMegabytes();
  const double start = cpuSeconds();
  double readSeconds = 0, readMB = 0, writeSeconds = 0, writeMB = 0;
  size_t written = 0;
  std::string outcome = "read";
  if (how == "bytes") {
    const std::string bytes = fileBytes(path);
    readSeconds = cpuSeconds() - start;
    readMB = peakMegabytes();
    written = bytes.size();
  } else if (how == "own") {
    // The store's load, as a launch: the file read, checked and held; then one change written to
    // the disk, flushed and renamed into place.
    platform::NSUserDefaults store(path);
    store.objectForKey("bench");
    readSeconds = cpuSeconds() - start;
    readMB = peakMegabytes();
    if (store.persistentDomain().empty()) outcome = "refused";
    const double writing = cpuSeconds();
    // An app's own key: it has room however full a person made the file.
    const auto result = store.setInteger("bench", 1, platform::NSUserDefaults::Room::app);
    writeSeconds = cpuSeconds() - writing;
    writeMB = peakMegabytes();
    written = fs::exists(path) ? fs::file_size(path) : 0;
    if (result != platform::NSUserDefaults::SetResult::stored) outcome += ", write refused";
  } else if (how == "own codec") {
    // The reader and writer alone, in memory, as libplist's figures are.
    const std::string bytes = fileBytes(path);
    const auto value = platform::readPlist(bytes, platform::NSUserDefaults::kMaxReadBytes);
    readSeconds = cpuSeconds() - start;
    readMB = peakMegabytes();
    if (!value) {
      outcome = "refused";
    } else {
      const double writing = cpuSeconds();
      written = platform::writeBinaryPlist(*value).size();
      writeSeconds = cpuSeconds() - writing;
      writeMB = peakMegabytes();
    }
  } else if (how == "own-reader") {
    const std::string bytes = fileBytes(path);
    const auto value = platform::readPlist(bytes, platform::NSUserDefaults::kMaxReadBytes);
    readSeconds = cpuSeconds() - start;
    readMB = peakMegabytes();
    outcome = value ? "read" : "refused";
#ifdef ZARBUTO_BENCH_LIBPLIST
  } else if (how == "libplist") {
    const std::string bytes = fileBytes(path);
    plist_t value = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &value);
    readSeconds = cpuSeconds() - start;
    readMB = peakMegabytes();
    if (value == nullptr) {
      outcome = "refused";
    } else {
      const double writing = cpuSeconds();
      char* out = nullptr;
      uint32_t length = 0;
      plist_to_bin(value, &out, &length);
      writeSeconds = cpuSeconds() - writing;
      writeMB = peakMegabytes();
      written = length;
      plist_to_bin_free(out);
      plist_free(value);
    }
#endif
  } else {
    return 2;
  }
  std::printf("%.6f %.1f %.6f %.1f %zu %s\n", readSeconds, readMB - own, writeSeconds,
              writeSeconds > 0 ? writeMB - own : 0.0, written, outcome.c_str());
  return 0;
}

struct Result {
  double readSeconds = 0, readMB = 0, writeSeconds = 0, writeMB = 0;
  size_t written = 0;
  std::string outcome;
};

std::string selfPath() {
  return fs::read_symlink("/proc/self/exe").string();
}

// Runs `args` with stdout to `outPath`; its exit status and peak memory, killed past the limit.
struct Ended {
  int status = 0;
  double seconds = 0;
  double cpuSeconds = 0;  // user and system
  double peakMB = 0;
  bool killed = false;
};

Ended spawnAndWait(const std::vector<std::string>& args, const std::string& outPath,
                   double timeLimit) {
  const bench::ChildRun ran = bench::runChild({args, outPath, {}, timeLimit});
  return {ran.status, ran.seconds, ran.cpuSeconds, ran.peakMegabytes, ran.killed};
}

Result measure(const std::string& how, const std::string& path, const std::string& scratch,
               double timeLimit) {
  // A copy of its own: the store writes the file back.
  const std::string copy = scratch + "/measured.plist";
  std::error_code ignored;
  fs::remove(copy, ignored);
  fs::copy_file(path, copy, ignored);
  const std::string outPath = scratch + "/out.txt";
  const Ended ended = spawnAndWait({selfPath(), "--child", how, copy}, outPath, timeLimit);
  Result result;
  if (ended.killed) {
    result.outcome = "killed after " + std::to_string(int(timeLimit)) + " s";
    result.readSeconds = ended.seconds;
    result.readMB = ended.peakMB;
  } else if (WIFSIGNALED(ended.status)) {
    result.outcome = std::string("ended by ") + strsignal(WTERMSIG(ended.status));
    result.readSeconds = ended.seconds;
    result.readMB = ended.peakMB;
  } else {
    std::ifstream out(outPath);
    out >> result.readSeconds >> result.readMB >> result.writeSeconds >> result.writeMB >>
        result.written;
    std::getline(out >> std::ws, result.outcome);
  }
  return result;
}

Result median(const std::vector<Result>& runs) {
  Result m = runs.front();
  m.readSeconds = bench::medianOf(runs, &Result::readSeconds);
  m.readMB = bench::medianOf(runs, &Result::readMB);
  m.writeSeconds = bench::medianOf(runs, &Result::writeSeconds);
  m.writeMB = bench::medianOf(runs, &Result::writeMB);
  return m;
}

// --- The launch ---

Ended launchWith(const std::string& settings, const std::string& scratch) {
  const std::string home = scratch + "/home";
  std::error_code ignored;
  fs::remove_all(home, ignored);
  fs::create_directories(home + "/Library/Preferences");
  if (!settings.empty()) {
    fs::copy_file(settings, home + "/Library/Preferences/com.zarbuto.guide.plist");
  }
  std::ofstream(scratch + "/script.txt") << "";
  // Nothing leaves this machine: the update check meets a closed port here.
  setenv("ZARBUTO_UPDATE_SERVER_HOST", "http://127.0.0.1:9", 1);
  const std::string program = (fs::path(selfPath()).parent_path() / "zarbuto").string();
  return spawnAndWait({program, "--home", home, "--script", scratch + "/script.txt"},
                      scratch + "/launch.txt", 120);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child") {
    rlimit memory{6ull << 30, 6ull << 30};
    setrlimit(RLIMIT_AS, &memory);
    return measureChild(argv[2], argv[3]);
  }
  int repetitions = 3;
  double timeLimit = 60;
  bool launch = true;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repetitions" && i + 1 < argc) {
      repetitions = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--time-limit" && i + 1 < argc) {
      timeLimit = std::atof(argv[++i]);
    } else if (arg == "--skip-launch") {
      launch = false;
    } else {
      std::fprintf(stderr,
                   "usage: settings_bench [--repetitions N] [--time-limit S] [--skip-launch]\n");
      return 2;
    }
  }
  const std::string scratch =
      (fs::temp_directory_path() / ("settings_bench-" + std::to_string(getpid()))).string();
  fs::create_directories(scratch);
  std::vector<std::string> readers = {"bytes", "own", "own codec"};
#ifdef ZARBUTO_BENCH_LIBPLIST
  readers.push_back("libplist");
#endif
  // The files are made in a child process: a process's peak memory (wait4) counts the memory of
  // the process it was started from, and this one starts every measure.
  if (!bench::inChildProcess("settings_bench", [&] { makeSettingsFiles(scratch); })) return 1;
  const std::vector<SettingsFile> files = settingsFiles(scratch);
  std::printf(
      "| file | size | reader | read (CPU) | its peak | write (CPU) | its peak | written | outcome "
      "|\n"
      "|---|---:|---|---:|---:|---:|---:|---:|---|\n");
  for (const SettingsFile& file : files) {
    for (const std::string& how : readers) {
      std::vector<Result> runs;
      for (int r = 0; r < repetitions; ++r)
        runs.push_back(measure(how, file.path, scratch, timeLimit));
      const Result m = median(runs);
      std::printf("| %s | %.1f MB | %s | %.3f s | %.0f MB | %.3f s | %.0f MB | %.1f MB | %s |\n",
                  file.name.c_str(), double(fs::file_size(file.path)) / 1e6, how.c_str(),
                  m.readSeconds, m.readMB, m.writeSeconds, m.writeMB, double(m.written) / 1e6,
                  m.outcome.c_str());
      std::fflush(stdout);
    }
  }
  std::printf(
      "\n| malformed file | reader | outcome | CPU (or wall, when ended) | peak "
      "|\n|---|---|---|---:|---:|\n");
  std::vector<std::string> malformedReaders = {"own-reader"};
#ifdef ZARBUTO_BENCH_LIBPLIST
  malformedReaders.push_back("libplist");
#endif
  for (const Malformed& file : malformedFiles()) {
    const std::string path = scratch + "/malformed.plist";
    std::ofstream(path, std::ios::binary) << file.bytes;
    for (const std::string& how : malformedReaders) {
      const Result r = measure(how, path, scratch, timeLimit);
      std::printf("| %s | %s | %s | %.3f s | %.0f MB |\n", file.name.c_str(), how.c_str(),
                  r.outcome.c_str(), r.readSeconds, r.readMB);
      std::fflush(stdout);
    }
  }
  if (launch) {
    std::printf("\n| launch with | time | CPU | peak |\n|---|---:|---:|---:|\n");
    std::vector<std::pair<std::string, std::string>> launches = {{"no settings", ""}};
    for (const SettingsFile& file : files) launches.push_back({file.name, file.path});
    for (const auto& [name, path] : launches) {
      std::vector<Ended> runs;
      for (int r = 0; r < repetitions; ++r) runs.push_back(launchWith(path, scratch));
      std::sort(runs.begin(), runs.end(),
                [](const Ended& a, const Ended& b) { return a.seconds < b.seconds; });
      const Ended& m = runs[runs.size() / 2];
      std::printf("| %s | %.2f s | %.2f s | %.0f MB |\n", name.c_str(), m.seconds, m.cpuSeconds,
                  m.peakMB);
      std::fflush(stdout);
    }
  }
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return 0;
}
