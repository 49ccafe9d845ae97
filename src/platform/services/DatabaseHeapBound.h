// A bound on the database engine's heap for the work of one thread.
//
// The engine takes its memory through an allocator of ours, installed before its first use
// (`prepareDatabaseEngine`, which DatabaseQueue::open calls). The allocator hands every request
// to the engine's own allocator; while a `DatabaseHeapBound` is in force on the calling thread,
// it refuses a request that would take the bytes that thread holds through the engine past the
// bound. The engine then fails the statement that asked ("out of memory") and keeps going: a
// refused request is a failure it handles, never a crash.
//
// What is counted: the engine's blocks allocated and freed on the bound's thread while it lives
// (every connection that thread uses, their statements, values and page caches). Blocks
// allocated before the bound and freed under it count as freed; blocks allocated under it and
// freed on another thread stay counted (the bound errs towards refusing). Memory the engine does
// not take through its allocator (the crypto library's, the caller's own copies) is not counted.
//
// A bound may also carry an interruption: while it is set, the allocator asks it every
// `kInterruptCheckInterval` requests whether the work must stop, and once it answers yes refuses
// every request until it is cleared. Work of the engine that checks nothing itself (preparing a
// statement: no progress handler runs then) fails that way ("out of memory") soon after the
// moment it must stop.
//
// When the engine was set up before `prepareDatabaseEngine` ran (by code that bypassed the
// wrapper), the allocator cannot be installed: `isAvailable()` is then false and bounds refuse
// nothing.
//
// Thread contract: a bound is made and destroyed on one thread and covers that thread only;
// bounds nest (the inner one is in force until it ends). `prepareDatabaseEngine` may be called
// from any thread, any number of times.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

// Installs the bounding allocator, once, before the engine is first set up.
void prepareDatabaseEngine();

class DatabaseHeapBound final {
 public:
  // In force on the calling thread from now until destroyed: at most `bytes` held at once.
  explicit DatabaseHeapBound(int64_t bytes);
  ~DatabaseHeapBound();
  DatabaseHeapBound(const DatabaseHeapBound&) = delete;
  DatabaseHeapBound& operator=(const DatabaseHeapBound&) = delete;

  // Whether a request was refused for the bound.
  bool exceeded() const { return exceeded_; }
  // The most bytes held at once under the bound.
  int64_t peak() const { return peak_; }

  // Whether the allocator is installed (bounds are enforced).
  static bool isAvailable();

  // Requests between two questions to an interruption.
  static constexpr int kInterruptCheckInterval = 32;
  // Sets (or, with an empty function, clears) the interruption: `mustStop` answers whether the
  // work must stop now. Clearing it lets requests through again.
  void setInterruption(std::function<bool()> mustStop);
  // Whether requests were refused because the interruption answered yes.
  bool interrupted() const { return interrupted_; }

 private:
  friend struct HeapAccounting;
  const int64_t limit_;
  int64_t held_ = 0;
  int64_t peak_ = 0;
  bool exceeded_ = false;
  std::function<bool()> mustStop_;
  int untilCheck_ = 0;
  bool interrupted_ = false;  // refusing until the interruption is cleared
  DatabaseHeapBound* outer_;
};

}  // namespace platform
