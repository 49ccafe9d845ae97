// walk_seeds: runs the oracle's random walks (Walk.h) for a range of seeds, several at once, and
// prints the report of each walk that found something, then how many passed and failed.
//
//   walk_seeds [--seeds N] [--first S] [--way script|typed|both] [--jobs J]
//
// N seeds from S (default 20 from 1), each walked in the ways named (both by default), J walks
// at a time (default 2). ZARBUTO_WALK_PLACES sets the synthetic guide's size (3,000 places by
// default); ZARBUTO_WALK_PROGRAM walks another `zarbuto` than this build's. `make seeds-walks
// SEEDS=N FIRST=S` runs it. A failing seed goes into the table of
// tests/walks/Walks_test.cpp.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "walks/Walk.h"

namespace {

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--seeds N] [--first S] [--way script|typed|both] [--jobs J]\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  long seeds = 20, jobs = 2;
  unsigned long long first = 1;
  std::string way = "both";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage(argv[0]);
    const std::string value = argv[++i];
    char* end = nullptr;
    if (arg == "--seeds") {
      seeds = std::strtol(value.c_str(), &end, 10);
    } else if (arg == "--first") {
      first = std::strtoull(value.c_str(), &end, 10);
    } else if (arg == "--jobs") {
      jobs = std::strtol(value.c_str(), &end, 10);
    } else if (arg == "--way" && (value == "script" || value == "typed" || value == "both")) {
      way = value;
      continue;
    } else {
      return usage(argv[0]);
    }
    if (end == nullptr || *end != '\0' || seeds < 0 || jobs < 1 || jobs > 64) return usage(argv[0]);
  }
  std::vector<walk::WalkPlan> plans;
  for (long i = 0; i < seeds; ++i) {
    if (way != "typed") plans.push_back(walk::planOf(first + i, walk::Way::script));
    if (way != "script") plans.push_back(walk::planOf(first + i, walk::Way::typed));
  }
  std::atomic<size_t> next{0};
  std::mutex printing;
  int passed = 0, failed = 0;
  std::vector<double> times;
  std::map<std::string, std::vector<double>> late;  // answers over half a second, by command
  std::vector<std::thread> workers;
  for (long j = 0; j < jobs; ++j) {
    workers.emplace_back([&] {
      for (size_t i = next++; i < plans.size(); i = next++) {
        const walk::WalkResult result = walk::runWalk(plans[i]);
        std::lock_guard lock(printing);
        for (const auto& [command, seconds] : result.answerSeconds) {
          times.push_back(seconds);
          if (seconds > 0.5) late[command].push_back(seconds);
        }
        if (result.passed()) {
          ++passed;
          std::printf("%s: passed\n", walk::describe(result.plan).c_str());
        } else {
          ++failed;
          std::printf("%s", result.report().c_str());
        }
        std::fflush(stdout);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  if (!times.empty()) {
    std::sort(times.begin(), times.end());
    const auto at = [&](double share) { return times[size_t(share * double(times.size() - 1))]; };
    std::printf(
        "typed answers: %zu, median %.3f s, p99 %.3f s, longest %.3f s, over 0.5 s: %zu\n",
        times.size(), at(0.5), at(0.99), times.back(),
        size_t(std::count_if(times.begin(), times.end(), [](double t) { return t > 0.5; })));
    for (const auto& [command, each] : late) {
      std::printf("  over 0.5 s: %s, %zu time(s), longest %.3f s\n", command.c_str(), each.size(),
                  *std::max_element(each.begin(), each.end()));
    }
  }
  std::printf("walks: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
