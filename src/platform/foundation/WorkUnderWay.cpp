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

size_t workAwaited(std::string_view kind) {
  if (!isMainThread()) throw std::logic_error("workAwaited() called off the main thread");
  return awaitedPieces(kind, false).size();
}

std::vector<const void*> workAwaitedFills(std::string_view kind) {
  if (!isMainThread()) throw std::logic_error("workAwaitedFills() called off the main thread");
  return awaitedPieces(kind, true);
}

}  // namespace platform
