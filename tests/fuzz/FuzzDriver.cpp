// The random-input driver: runs a fuzz target where libFuzzer is not at hand (g++ builds, the
// tests). It runs the target's seeds and the inputs named on the command line, then inputs
// mutated from them by a seeded random generator, so a run is the same every time.
//
//   fuzz-NAME [-runs=N] [-seed=S] [-max_total_time=SECONDS] [-max_len=BYTES]
//             [-report_slow=SECONDS] [FILE|DIR...]
//
// -runs counts the mutated inputs (default 1000, -1 no limit); -max_total_time stops earlier. The
// input that crashes a run is written to "crash-NAME" in the current folder before the process
// dies; with -report_slow, each input that takes longer is written to "slow-NAME-N" and named on
// stderr. This is no coverage-guided fuzzer: it keeps the targets building and running, and shakes
// out the shallow faults; the long runs are libFuzzer's (tests/fuzz/README.md).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "FuzzTarget.h"

// With a sanitizer, its report ends the process: it writes the input first.
#if defined(__SANITIZE_ADDRESS__)
#define ZARBUTO_HAS_SANITIZER_INTERFACE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARBUTO_HAS_SANITIZER_INTERFACE 1
#endif
#endif
#ifdef ZARBUTO_HAS_SANITIZER_INTERFACE
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

// The input being run, for the crash file (read from a signal handler: plain storage only).
const uint8_t* currentData = nullptr;
size_t currentSize = 0;
char crashPath[512] = "crash-input";

void writeCurrentInput() {
  const int fd = ::open(crashPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < currentSize) {
    const ssize_t n = ::write(fd, currentData + done, currentSize - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  const char note[] = "fuzz driver: the input that crashed is in ";
  [[maybe_unused]] ssize_t ignored = ::write(2, note, sizeof note - 1);
  ignored = ::write(2, crashPath, std::strlen(crashPath));
  ignored = ::write(2, "\n", 1);
}

void onFatalSignal(int signal) {
  writeCurrentInput();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void run(const std::string& input) {
  currentData = reinterpret_cast<const uint8_t*>(input.data());
  currentSize = input.size();
  LLVMFuzzerTestOneInput(currentData, currentSize);
}

class Mutator {
 public:
  explicit Mutator(uint64_t seed) : random_(seed) {}

  size_t below(size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(random_);
  }

  std::string mutate(std::string input, const std::vector<std::string>& corpus, size_t maxLength) {
    const size_t count = 1 + below(4);
    for (size_t i = 0; i < count; ++i) step(input, corpus);
    if (input.size() > maxLength) input.resize(maxLength);
    return input;
  }

 private:
  void step(std::string& s, const std::vector<std::string>& corpus) {
    static const char kInteresting[] = {0,   '\xff', '\x7f', '\x80', '<',  '>', '|', '"', '\n',
                                        '{', '}',    ';',    ':',    '\\', '&', '=', '-', '0'};
    switch (below(9)) {
      case 0:  // flip a bit
        if (!s.empty()) s[below(s.size())] ^= char(1 << below(8));
        break;
      case 1:  // a random byte
        if (!s.empty()) s[below(s.size())] = char(below(256));
        break;
      case 2:  // an interesting byte
        if (!s.empty()) s[below(s.size())] = kInteresting[below(sizeof kInteresting)];
        break;
      case 3: {  // insert a few bytes
        std::string bytes(1 + below(8), '\0');
        for (char& c : bytes) c = char(below(256));
        s.insert(below(s.size() + 1), bytes);
        break;
      }
      case 4:  // erase a range
        if (!s.empty()) {
          const size_t at = below(s.size());
          s.erase(at, 1 + below(std::min<size_t>(s.size() - at, 64)));
        }
        break;
      case 5:  // copy a range elsewhere
        if (!s.empty()) {
          const size_t from = below(s.size());
          const std::string piece =
              s.substr(from, 1 + below(std::min<size_t>(s.size() - from, 64)));
          s.insert(below(s.size() + 1), piece);
        }
        break;
      case 6: {  // splice with another input
        const std::string& other = corpus[below(corpus.size())];
        if (!other.empty())
          s = s.substr(0, below(s.size() + 1)) + other.substr(below(other.size()));
        break;
      }
      case 7:  // an interesting number over 1, 2, 4 or 8 bytes
        if (s.size() >= 8) {
          static const uint64_t kNumbers[] = {0,          ~0ull,      0x7f,   0x80,
                                              0xff,       0x7fff,     0xffff, 0x7fffffff,
                                              0x80000000, 0xffffffff, 65536,  4096};
          const uint64_t value = kNumbers[below(std::size(kNumbers))];
          const size_t width = size_t(1) << below(4);
          const size_t at = below(s.size() - width + 1);
          const bool big = below(2) == 0;
          for (size_t k = 0; k < width; ++k) {
            s[at + k] = char(value >> (8 * (big ? width - 1 - k : k)));
          }
        }
        break;
      default:  // cut short
        if (!s.empty()) s.resize(below(s.size()));
        break;
    }
  }

  std::mt19937_64 random_;
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  long long runs = 1000;
  unsigned long long seed = 1;
  double maxSeconds = 0;
  size_t maxLength = 0;
  double slowSeconds = 0;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* flag) -> const char* {
      const size_t n = std::strlen(flag);
      return arg.compare(0, n, flag) == 0 ? argv[i] + n : nullptr;
    };
    if (const char* v = value("-runs=")) {
      runs = std::atoll(v);
    } else if (const char* v = value("-seed=")) {
      seed = std::strtoull(v, nullptr, 10);
    } else if (const char* v = value("-max_total_time=")) {
      maxSeconds = std::atof(v);
    } else if (const char* v = value("-report_slow=")) {
      slowSeconds = std::atof(v);
    } else if (const char* v = value("-max_len=")) {
      maxLength = size_t(std::atoll(v));
    } else if (arg.starts_with("-")) {
      if (!value("-zarbuto_seeds="))
        std::fprintf(stderr, "fuzz driver: flag %s ignored\n", argv[i]);
    } else {
      paths.push_back(arg);
    }
  }
  const std::string name = std::filesystem::path(argv[0]).filename().string();
  std::snprintf(crashPath, sizeof crashPath, "crash-%s", name.c_str());
  for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(s, onFatalSignal);
#ifdef ZARBUTO_HAS_SANITIZER_INTERFACE
  __sanitizer_set_death_callback(writeCurrentInput);
#endif
  LLVMFuzzerInitialize(&argc, &argv);

  std::vector<std::string> corpus = fuzz::seeds();
  const size_t seedCount = corpus.size();
  for (const std::string& path : paths) {
    if (std::filesystem::is_directory(path)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const auto& file : files) corpus.push_back(readFile(file));
    } else {
      corpus.push_back(readFile(path));
    }
  }
  if (corpus.empty()) corpus.emplace_back();
  if (maxLength == 0) {
    for (const std::string& input : corpus) maxLength = std::max(maxLength, input.size() * 2);
    maxLength = std::max<size_t>(maxLength, 4096);
  }

  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  int slowInputs = 0;
  auto runTimed = [&](const std::string& input) {
    const double before = elapsed();
    run(input);
    const double took = elapsed() - before;
    if (slowSeconds > 0 && took > slowSeconds) {
      const std::string path = "slow-" + name + "-" + std::to_string(++slowInputs);
      std::ofstream(path, std::ios::binary).write(input.data(), std::streamsize(input.size()));
      std::fprintf(stderr, "fuzz driver: an input took %.2f s: %s\n", took, path.c_str());
    }
  };
  for (const std::string& input : corpus) runTimed(input);
  Mutator mutator(seed);
  long long done = 0;
  while ((runs < 0 || done < runs) && (maxSeconds <= 0 || elapsed() < maxSeconds)) {
    runTimed(mutator.mutate(corpus[mutator.below(corpus.size())], corpus, maxLength));
    ++done;
  }
  const double seconds = elapsed();
  std::printf(
      "%s: %zu corpus inputs (%zu seeds), %lld mutated inputs in %.1f s (%.0f/s), no crash\n",
      name.c_str(), corpus.size(), seedCount, done, seconds,
      seconds > 0 ? double(done + (long long)corpus.size()) / seconds : 0.0);
  return 0;
}
