#include "database/PatchCosts.h"

#include <limits>

namespace patch_costs {

uint64_t product(uint64_t a, uint64_t b) {
  constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();
  if (a != 0 && b > kMost / a) return kMost;
  return a * b;
}

uint64_t scanWork(size_t textBytes, size_t patternBytes) {
  return product(uint64_t{textBytes} + 1, uint64_t{patternBytes} + 1);
}

int branchingRuns(std::string_view pattern, char many, char one) {
  int runs = 0;
  bool inRun = false;
  bool runBranches = false;
  for (char c : pattern) {
    if (c == many || c == one) {
      inRun = true;
      runBranches = runBranches || c == many;
      continue;
    }
    if (inRun && runBranches) ++runs;  // more pattern follows this run
    inRun = false;
    runBranches = false;
  }
  return runs;
}

uint64_t wildcardWork(std::string_view pattern, size_t textBytes, char many, char one) {
  uint64_t work = uint64_t{pattern.size()} + 1;
  for (int run = branchingRuns(pattern, many, one); run > 0; --run)
    work = product(work, uint64_t{textBytes} + 1);
  return work;
}

}  // namespace patch_costs
