/*
 * Keeps the process-wide list of service call lines behind one mutex. Each entry point goes
 * through callLog(), whose first use registers a reset hook that empties the list.
 */
#include "platform/services/ServiceCallLog.h"

#include <mutex>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

struct CallLog {
  std::mutex mutex;
  std::vector<std::string> lines;  // guarded by mutex
};

CallLog& callLog() {
  static CallLog log;
  static std::once_flag once;
  std::call_once(once, [] { addResetHook([] { clearServiceCalls(); }); });
  return log;
}

}  // namespace

void recordServiceCall(std::string line) {
  CallLog& log = callLog();
  std::lock_guard lock(log.mutex);
  // At kMaxRecorded (10,000) lines, the oldest 1,000 are dropped before the new one is added.
  appendRecorded(log.lines, std::move(line));
}

std::vector<std::string> serviceCalls() {
  CallLog& log = callLog();
  std::lock_guard lock(log.mutex);
  // Returned by value, a copy the caller reads without the lock.
  return log.lines;
}

void clearServiceCalls() {
  CallLog& log = callLog();
  std::lock_guard lock(log.mutex);
  log.lines.clear();
}

}  // namespace platform
