#include "platform/foundation/WorkUnderWay.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

using Awaited = std::shared_ptr<const std::function<bool()>>;

struct Piece {
  std::string kind;
  Awaited awaited;  // nullptr: always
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

std::shared_ptr<void> beginWork(std::string_view kind, std::function<bool()> awaited) {
  Registry& r = registry();
  uint64_t id = 0;
  {
    std::lock_guard lock(r.mutex);
    id = r.next++;
    r.pieces.emplace(
        id, Piece{std::string(kind),
                  awaited ? std::make_shared<const std::function<bool()>>(std::move(awaited))
                          : nullptr});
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

size_t workAwaited(std::string_view kind) {
  if (!isMainThread()) throw std::logic_error("workAwaited() called off the main thread");
  // The questions read the screen: asked outside the lock, which workers take to end a piece.
  std::vector<Awaited> asked;
  size_t count = 0;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [id, piece] : r.pieces) {
      if (piece.kind != kind) continue;
      if (piece.awaited) {
        asked.push_back(piece.awaited);
      } else {
        ++count;
      }
    }
  }
  for (const Awaited& awaited : asked) count += (*awaited)() ? 1 : 0;
  return count;
}

}  // namespace platform
