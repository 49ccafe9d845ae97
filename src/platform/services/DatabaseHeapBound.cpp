/*
 * Wraps the engine's allocator with counting functions and checks each request against the bound
 * at the head of the calling thread's chain of bounds. `prepareDatabaseEngine` installs the
 * wrapper once; each bound's constructor pushes it onto the chain through `current` and `outer_`
 * and its destructor pops it, so bounds must end in the reverse order of their start.
 */
#include "platform/services/DatabaseHeapBound.h"

#include <sqlite3.h>

#include <mutex>

namespace platform {

namespace {

// The engine's own allocator, which ours hands every request to. Set once, before the engine is
// set up, and constant after.
sqlite3_mem_methods engineMethods{};
// Written only inside the `call_once`; `isAvailable` runs `prepareDatabaseEngine` first, so the
// once flag orders that write before the read.
bool installed = false;

// The bound in force on this thread, if any.
thread_local DatabaseHeapBound* current = nullptr;

}  // namespace

struct HeapAccounting {
  // Whether `bytes` more may be held under the thread's bound (and notes a refusal).
  static bool allows(DatabaseHeapBound& bound, int64_t bytes) {
    // With the interval of 32, the interruption is first asked on the 32nd request after it was
    // set; once it answers yes, every later request is refused without asking again.
    if (bound.mustStop_) {
      if (bound.interrupted_) return false;
      if (--bound.untilCheck_ <= 0) {
        bound.untilCheck_ = DatabaseHeapBound::kInterruptCheckInterval;
        if (bound.mustStop_()) {
          bound.interrupted_ = true;
          return false;
        }
      }
    }
    // Example: with a limit of 1000 and 900 held, a request of 100 passes, while one of 101 is
    // refused and leaves `exceeded_` set.
    if (bound.held_ + bytes <= bound.limit_) return true;
    bound.exceeded_ = true;
    return false;
  }
  static void add(DatabaseHeapBound& bound, int64_t bytes) {
    bound.held_ += bytes;
    if (bound.held_ > bound.peak_) bound.peak_ = bound.held_;
  }

  static void* allocate(int size) {
    DatabaseHeapBound* bound = current;
    if (bound != nullptr && !allows(*bound, size)) return nullptr;
    void* block = engineMethods.xMalloc(size);
    // The check used the requested size; the tally adds the block's actual size, which may be
    // larger.
    if (block != nullptr && bound != nullptr) add(*bound, engineMethods.xSize(block));
    return block;
  }
  static void release(void* block) {
    DatabaseHeapBound* bound = current;
    // Blocks allocated before the bound are subtracted too, so `held_` can go below zero.
    if (block != nullptr && bound != nullptr) bound->held_ -= engineMethods.xSize(block);
    engineMethods.xFree(block);
  }
  static void* reallocate(void* block, int size) {
    DatabaseHeapBound* bound = current;
    if (bound == nullptr) return engineMethods.xRealloc(block, size);
    const int64_t before = block != nullptr ? engineMethods.xSize(block) : 0;
    // Only growth is checked: growing a 64-byte block to 100 bytes asks for 36. Shrinking is never
    // refused and lowers the tally by the actual size difference.
    if (size > before && !allows(*bound, size - before)) return nullptr;
    void* moved = engineMethods.xRealloc(block, size);
    if (moved != nullptr) add(*bound, engineMethods.xSize(moved) - before);
    return moved;
  }
  static int size(void* block) { return engineMethods.xSize(block); }
  static int roundup(int size) { return engineMethods.xRoundup(size); }
  static int init(void* data) {
    return engineMethods.xInit != nullptr ? engineMethods.xInit(data) : SQLITE_OK;
  }
  static void shutdown(void* data) {
    if (engineMethods.xShutdown != nullptr) engineMethods.xShutdown(data);
  }
};

void prepareDatabaseEngine() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Both calls fail (SQLITE_MISUSE) once the engine is set up: the bound is then not enforced.
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &engineMethods) != SQLITE_OK) return;
    sqlite3_mem_methods bounded = engineMethods;
    bounded.xMalloc = &HeapAccounting::allocate;
    bounded.xFree = &HeapAccounting::release;
    bounded.xRealloc = &HeapAccounting::reallocate;
    bounded.xSize = &HeapAccounting::size;
    bounded.xRoundup = &HeapAccounting::roundup;
    bounded.xInit = &HeapAccounting::init;
    bounded.xShutdown = &HeapAccounting::shutdown;
    installed = sqlite3_config(SQLITE_CONFIG_MALLOC, &bounded) == SQLITE_OK;
  });
}

bool DatabaseHeapBound::isAvailable() {
  prepareDatabaseEngine();
  return installed;
}

DatabaseHeapBound::DatabaseHeapBound(int64_t bytes) : limit_(bytes), outer_(current) {
  current = this;
}

DatabaseHeapBound::~DatabaseHeapBound() {
  current = outer_;
}

void DatabaseHeapBound::setInterruption(std::function<bool()> mustStop) {
  mustStop_ = std::move(mustStop);
  untilCheck_ = kInterruptCheckInterval;
  interrupted_ = false;
}

}  // namespace platform
