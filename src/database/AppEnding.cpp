#include "database/AppEnding.h"

#include <sqlite3.h>

#include <atomic>
#include <mutex>

#include "platform/foundation/TestHooks.h"
#include "platform/foundation/WorkerEnd.h"
#include "platform/services/Database.h"

namespace {

// Set once when the app ends; cleared only between tests.
std::atomic<bool> ending{false};

// The steps of the engine between two looks at the end.
constexpr int kStepsPerLook = 4096;

void clearBetweenTests() {
  static std::once_flag once;
  std::call_once(once, [] { platform::addResetHook([] { ending = false; }); });
}

int stopWhenEnding(void*) {
  return AppEnding::hasBegun() ? 1 : 0;
}

}  // namespace

void AppEnding::end() {
  // The platform's end comes first (hasBegun() holds from its start): work that sees the end
  // and leaves a downloaded file where it was finds the session keeping it.
  platform::endWorkers();
  begin();
}

void AppEnding::begin() {
  clearBetweenTests();
  ending = true;
}

bool AppEnding::hasBegun() {
  return ending.load(std::memory_order_relaxed) || platform::workersEnding();
}

AppEnding::StopsStatements::StopsStatements(platform::Database& db) : db_(db) {
  if (sqlite3* handle = db_.handle())
    sqlite3_progress_handler(handle, kStepsPerLook, stopWhenEnding, nullptr);
}

AppEnding::StopsStatements::~StopsStatements() {
  if (sqlite3* handle = db_.handle()) sqlite3_progress_handler(handle, 0, nullptr, nullptr);
}
