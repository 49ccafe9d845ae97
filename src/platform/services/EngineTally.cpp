#include "platform/services/EngineTally.h"

#include <sqlite3.h>

#include <atomic>

namespace platform {

namespace {

// The process's figures: counts of work that only grow, read by whoever weighs a piece of work.
std::atomic<uint64_t> gSteps{0};
std::atomic<uint64_t> gRows{0};

}  // namespace

EngineTally engineTally() {
  return {gSteps.load(std::memory_order_relaxed), gRows.load(std::memory_order_relaxed)};
}

namespace detail {

void tallyStatement(sqlite3_stmt* statement) {
  if (statement == nullptr) return;
  const int steps = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 1);
  if (steps > 0) gSteps.fetch_add(static_cast<uint64_t>(steps), std::memory_order_relaxed);
}

void tallyRow() {
  gRows.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace detail

}  // namespace platform
