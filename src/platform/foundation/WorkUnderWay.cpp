#include "platform/foundation/WorkUnderWay.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

using Awaited = std::shared_ptr<const std::function<bool()>>;
using Fills = std::shared_ptr<const WorkFills>;

struct Piece {
  std::string kind;
  Awaited awaited;  // nullptr: always
  Fills fills;      // nullptr: the whole screen
};

struct Registry {
  std::mutex mutex;
  uint64_t next = 1;                 // guarded by mutex
  std::map<uint64_t, Piece> pieces;  // guarded by mutex
};

Registry& registry() {
  static Registry* instance = new Registry;  // outlives every thread that may hold a token
  return *instance;
}

using ShowLoading = std::shared_ptr<const std::function<void()>>;

// What shows a loading state when work is late (whenWorkLate), by ids never used again.
struct LateLooks {
  std::mutex mutex;
  uint64_t next = 1;                      // guarded by mutex
  std::map<uint64_t, ShowLoading> looks;  // guarded by mutex
};

LateLooks& lateLooks() {
  static LateLooks* instance = new LateLooks;  // outlives every holder of a token
  return *instance;
}

}  // namespace

std::shared_ptr<void> beginWork(std::string_view kind, std::function<bool()> awaited,
                                WorkFills fills) {
  Registry& r = registry();
  uint64_t id = 0;
  Piece piece{std::string(kind),
              awaited ? std::make_shared<const std::function<bool()>>(std::move(awaited)) : nullptr,
              fills ? std::make_shared<const WorkFills>(std::move(fills)) : nullptr};
  {
    std::lock_guard lock(r.mutex);
    id = r.next++;
    r.pieces.emplace(id, std::move(piece));
  }
  return std::shared_ptr<void>(nullptr, [id](void*) {
    Piece gone;  // its `awaited` goes outside the lock
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    const auto it = all.pieces.find(id);
    if (it == all.pieces.end()) return;
    gone = std::move(it->second);
    all.pieces.erase(it);
  });
}

size_t workUnderWay(std::string_view kind) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  size_t count = 0;
  for (const auto& [id, piece] : r.pieces) count += piece.kind == kind ? 1 : 0;
  return count;
}

namespace {

// The pieces of `kind` under way that something waits for now, each as what it fills (nullptr
// for the whole screen; not asked unless `askFills`).
std::vector<const void*> awaitedPieces(std::string_view kind, bool askFills) {
  // The questions read the screen: asked outside the lock, which workers take to end a piece.
  std::vector<std::pair<Awaited, Fills>> asked;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [id, piece] : r.pieces) {
      if (piece.kind == kind) asked.emplace_back(piece.awaited, piece.fills);
    }
  }
  std::vector<const void*> pieces;
  for (const auto& [awaited, fills] : asked) {
    if (awaited && !(*awaited)()) continue;
    pieces.push_back(askFills && fills ? (*fills)() : nullptr);
  }
  return pieces;
}

}  // namespace

std::shared_ptr<void> whenWorkLate(std::function<void()> showLoading) {
  LateLooks& all = lateLooks();
  uint64_t id = 0;
  auto look = std::make_shared<const std::function<void()>>(std::move(showLoading));
  {
    std::lock_guard lock(all.mutex);
    id = all.next++;
    all.looks.emplace(id, std::move(look));
  }
  return std::shared_ptr<void>(nullptr, [id](void*) {
    ShowLoading gone;  // goes outside the lock
    LateLooks& looks = lateLooks();
    std::lock_guard lock(looks.mutex);
    const auto it = looks.looks.find(id);
    if (it == looks.looks.end()) return;
    gone = std::move(it->second);
    looks.looks.erase(it);
  });
}

void workIsLate() {
  if (!isMainThread()) throw std::logic_error("workIsLate() called off the main thread");
  // Called outside the lock: a look changes the screen, and may register or drop others.
  std::vector<ShowLoading> called;
  {
    LateLooks& all = lateLooks();
    std::lock_guard lock(all.mutex);
    for (const auto& [id, look] : all.looks) called.push_back(look);
  }
  for (const ShowLoading& look : called) (*look)();
}

size_t workAwaited(std::string_view kind) {
  if (!isMainThread()) throw std::logic_error("workAwaited() called off the main thread");
  return awaitedPieces(kind, false).size();
}

std::vector<const void*> workAwaitedFills(std::string_view kind) {
  if (!isMainThread()) throw std::logic_error("workAwaitedFills() called off the main thread");
  return awaitedPieces(kind, true);
}

}  // namespace platform
