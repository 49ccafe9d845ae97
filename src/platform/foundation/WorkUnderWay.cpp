#include "platform/foundation/WorkUnderWay.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct Counts {
  std::mutex mutex;
  std::map<std::string, size_t, std::less<>> byKind;  // guarded by mutex
};

Counts& counts() {
  static Counts* instance = new Counts;  // outlives every thread that may hold a token
  return *instance;
}

}  // namespace

std::shared_ptr<void> beginWork(std::string_view kind) {
  Counts& c = counts();
  std::string name(kind);
  {
    std::lock_guard lock(c.mutex);
    ++c.byKind[name];
  }
  return std::shared_ptr<void>(nullptr, [name = std::move(name)](void*) {
    Counts& all = counts();
    std::lock_guard lock(all.mutex);
    const auto it = all.byKind.find(name);
    if (it != all.byKind.end() && --it->second == 0) all.byKind.erase(it);
  });
}

size_t workUnderWay(std::string_view kind) {
  Counts& c = counts();
  std::lock_guard lock(c.mutex);
  const auto it = c.byKind.find(kind);
  return it == c.byKind.end() ? 0 : it->second;
}

}  // namespace platform
