#include "database/PatchGuard.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

#include "database/AppEnding.h"
#include "database/PatchAuthorizer.h"
#include "database/PatchCosts.h"
#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/services/Database.h"

namespace {

size_t bytesOf(sqlite3_value* value) {
  return sqlite3_value_type(value) == SQLITE_NULL ? 0
                                                  : static_cast<size_t>(sqlite3_value_bytes(value));
}

std::string_view textOf(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_value_bytes(value))};
}

uint64_t scanWork(sqlite3_value** arguments) {
  return patch_costs::scanWork(bytesOf(arguments[0]), bytesOf(arguments[1]));
}
// like(pattern, text[, escape]) and glob(pattern, text): the operators' order of arguments.
uint64_t likeWork(sqlite3_value** arguments) {
  return patch_costs::wildcardWork(textOf(arguments[0]), bytesOf(arguments[1]), '%', '_');
}
uint64_t globWork(sqlite3_value** arguments) {
  return patch_costs::wildcardWork(textOf(arguments[0]), bytesOf(arguments[1]), '*', '?');
}

// The functions a patch calls through the guard, and the call that runs the engine's own.
struct CostlyFunction {
  const char* name;
  int arguments;
  const char* call;
  uint64_t (*work)(sqlite3_value** arguments);
};

constexpr CostlyFunction kCostly[] = {
    {"instr", 2, "SELECT instr(?1, ?2)", scanWork},
    {"replace", 3, "SELECT replace(?1, ?2, ?3)", scanWork},
    {"trim", 2, "SELECT trim(?1, ?2)", scanWork},
    {"ltrim", 2, "SELECT ltrim(?1, ?2)", scanWork},
    {"rtrim", 2, "SELECT rtrim(?1, ?2)", scanWork},
    {"like", 2, "SELECT like(?1, ?2)", likeWork},
    {"like", 3, "SELECT like(?1, ?2, ?3)", likeWork},
    {"glob", 2, "SELECT glob(?1, ?2)", globWork},
};
constexpr size_t kCostlyCount = std::size(kCostly);

int clampedLength(int64_t bytes) {
  return static_cast<int>(std::clamp<int64_t>(bytes, 1, INT32_MAX));
}

// Clears the interruption of a heap bound when the work it covers ends.
class Interruption final {
 public:
  Interruption(platform::DatabaseHeapBound& heap, std::function<bool()> mustStop) : heap_(heap) {
    heap_.setInterruption(std::move(mustStop));
  }
  ~Interruption() { heap_.setInterruption({}); }
  Interruption(const Interruption&) = delete;
  Interruption& operator=(const Interruption&) = delete;

 private:
  platform::DatabaseHeapBound& heap_;
};

}  // namespace

// The functions taken over on one connection: the engine owns this through their user data
// (each of the registrations holds one reference) and frees it when the last goes, at the
// latest when the connection closes. While a guard's scope lasts, calls are bounded by it; after
// it, they run the engine's own functions through the scratch connection as they are.
struct TakenFunctions {
  TakenFunctions(PatchGuard* g, int64_t valueBytes) : guard(g), scratch(valueBytes) {}
  PatchGuard* guard;
  PatchScratch scratch;
  int registrations = static_cast<int>(std::size(kCostly));

  static void release(void* self) {
    auto* taken = static_cast<TakenFunctions*>(self);
    if (--taken->registrations == 0) delete taken;
  }
};

struct PatchGuardCallbacks {
  static int progress(void* context) {
    PatchGuard& guard = *static_cast<PatchGuard*>(context);
    if (guard.stopped_ != PatchGuard::Bound::none) return 1;
    guard.stepsLeft_ -= PatchGuard::kStepsPerCheck;
    if (guard.stepsLeft_ < 0) {
      guard.stop(PatchGuard::Bound::work);
      return 1;
    }
    return guard.mustStop() ? 1 : 0;
  }

  template <size_t I>
  static void costly(sqlite3_context* context, int count, sqlite3_value** arguments) {
    TakenFunctions& taken = *static_cast<TakenFunctions*>(sqlite3_user_data(context));
    const CostlyFunction& function = kCostly[I];
    if (PatchGuard* guard = taken.guard) {
      if (guard->mustStop()) {
        sqlite3_result_error(context, "interrupted", -1);
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
        return;
      }
      if (function.work(arguments) > PatchGuard::kMaxCallWork) {
        const std::string message =
            std::string("a call of ") + function.name + " compares more than a patch may";
        sqlite3_result_error(context, message.c_str(), -1);
        return;
      }
    }
    taken.scratch.call(context, function.call, count, arguments);
  }

  // Takes the functions over on `db` for `guard` (replacing an earlier taking, which the engine
  // then frees); the state they share.
  template <size_t... I>
  static TakenFunctions* take(sqlite3* db, PatchGuard* guard, std::index_sequence<I...>) {
    auto* taken = new TakenFunctions(guard, guard->limits_.valueBytes);
    (sqlite3_create_function_v2(db, kCostly[I].name, kCostly[I].arguments,
                                SQLITE_UTF8 | SQLITE_DETERMINISTIC, taken, &costly<I>, nullptr,
                                nullptr, &TakenFunctions::release),
     ...);
    return taken;
  }
};

PatchLimits PatchLimits::fromUserDefaults() {
  const platform::NSUserDefaults& defaults = platform::NSUserDefaults::standardUserDefaults();
  PatchLimits limits;
  if (const int64_t work = defaults.integerForKey(kWorkKey); work > 0) limits.work = work;
  if (const double seconds = defaults.doubleForKey(kSecondsKey);
      std::isfinite(seconds) && seconds > 0)
    limits.seconds = seconds;
  if (const int64_t bytes = defaults.integerForKey(kValueBytesKey); bytes > 0)
    limits.valueBytes = bytes;
  if (const int64_t bytes = defaults.integerForKey(kMemoryKey); bytes > 0)
    limits.memoryBytes = bytes;
  if (const int64_t terms = defaults.integerForKey(kTermsKey); terms > 0) limits.terms = terms;
  if (const int64_t bytes = defaults.integerForKey(kSchemaBytesKey); bytes > 0)
    limits.schemaBytes = bytes;
  if (const double growth = defaults.doubleForKey(kGrowthKey); std::isfinite(growth) && growth > 0)
    limits.growth = growth;
  return limits;
}

PatchGuard::PatchGuard(const PatchLimits& limits)
    : limits_(limits),
      clock_(platform::currentClock()),
      deadline_(clock_->now() + limits.seconds),
      heap_(limits.memoryBytes),
      scratch_(limits.valueBytes),
      schema_(limits.schemaBytes),
      stepsLeft_(limits.work) {}

PatchGuard::~PatchGuard() = default;

PatchGuard::Scope::Scope(PatchGuard& guard, platform::Database& db, Role role)
    : guard_(guard), db_(db), lengthBefore_(0) {
  db_.setAuthorizer([&guard](int action, const char* arg1, const char* arg2, const char* database,
                             const char* trigger) {
    const int verdict = patchAuthorizer(action, arg1, arg2, database, trigger);
    if (verdict == SQLITE_OK) guard.schema_.note(action, arg1, arg2, database);
    return verdict;
  });
  sqlite3* handle = db_.handle();
  if (handle == nullptr) return;
  sqlite3_progress_handler(handle, kStepsPerCheck, &PatchGuardCallbacks::progress, &guard_);
  const int64_t length =
      role == Role::reads ? guard_.limits_.statementBytes() : guard_.limits_.valueBytes;
  lengthBefore_ = sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, clampedLength(length));
  taken_ = PatchGuardCallbacks::take(handle, &guard_, std::make_index_sequence<kCostlyCount>());
}

PatchGuard::Scope::~Scope() {
  // The engine keeps no way back to its own functions once a name is taken over: they stay
  // taken, unbounded from now on.
  if (taken_ != nullptr) taken_->guard = nullptr;
  if (sqlite3* handle = db_.handle()) {
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, lengthBefore_);
    sqlite3_progress_handler(handle, 0, nullptr, nullptr);
  }
  db_.setAuthorizer({});
}

bool PatchGuard::mustStop() {
  if (stopped_ != Bound::none) return true;
  if (AppEnding::hasBegun()) {
    stop(Bound::app);
    return true;
  }
  return timeIsUp();
}

bool PatchGuard::timeIsUp() {
  if (clock_->now() <= deadline_) return false;
  stop(Bound::time);
  return true;
}

void PatchGuard::stopAll() {
  AppEnding::begin();
}

bool PatchGuard::isStoppingAll() {
  return AppEnding::hasBegun();
}

std::vector<std::string> PatchGuard::takeDroppedTables() {
  return std::exchange(droppedTables_, {});
}

void PatchGuard::stop(Bound bound) {
  if (stopped_ == Bound::none) stopped_ = bound;
}

std::optional<std::string> PatchGuard::overrun() const {
  if (stopped_ == Bound::work) return "it does more work than a patch may";
  if (stopped_ == Bound::time) return "it takes longer than a patch may";
  if (stopped_ == Bound::app) return "the app is ending";
  if (heap_.exceeded()) return "it needs more memory than a patch may";
  return std::nullopt;
}

std::string PatchGuard::reason(const std::string& engineMessage) const {
  return overrun().value_or(engineMessage);
}

std::optional<std::string> PatchGuard::checkStoredTables(platform::Database& db) {
  for (const auto& [schema, table] : schema_.storedTables()) {
    // The engine's own tables (made for AUTOINCREMENT) are not the patch's.
    if (table.size() >= 7 && sqlite3_strnicmp(table.c_str(), "sqlite_", 7) == 0) continue;
    // The temporary schema's table of tables has a name of its own in this engine.
    const std::string master =
        platform::equalsIgnoringCase(schema, "temp") ? "sqlite_temp_master" : "main.sqlite_master";
    std::optional<std::string> definition;
    if (auto rows = db.executeQuery(
            "SELECT sql FROM " + master + " WHERE type = 'table' AND name = ? COLLATE NOCASE",
            {table});
        rows && rows->next()) {
      definition = rows->stringForColumn(0);
    }
    if (!definition) continue;  // not made after all (IF NOT EXISTS), or gone again
    if (std::optional<std::string> failure = scratch_.checkTableDefinition(*definition))
      return reason(*failure);
  }
  return std::nullopt;
}

std::optional<std::string> PatchGuard::runStatements(platform::Database& db,
                                                     const std::string& text) {
  sqlite3* handle = db.handle();
  if (handle == nullptr) return std::string("the database is closed");
  // Each statement is parsed where it stands, up to its end: no copy of the rest of the text.
  const char* next = text.c_str();
  const char* const end = text.c_str() + text.size();
  failedForRoom_ = false;
  failureCode_ = 0;
  while (*next != '\0') {
    if (mustStop()) return overrun();
    const char* tail = nullptr;
    std::optional<std::string> failure = runStatement(handle, db, next, end, tail);
    if (failure || tail == nullptr || tail <= next) return failure;  // or nothing more to take
    next = tail;
  }
  return std::nullopt;
}

std::optional<std::string> PatchGuard::runStatement(sqlite3* handle, platform::Database& db,
                                                    const char* next, const char* end,
                                                    const char*& tail) {
  if (patch_costs::statementTerms(std::string_view(next, static_cast<size_t>(end - next)),
                                  limits_.terms) > limits_.terms) {
    return std::string("it has more terms than a patch statement may");
  }
  // Preparing runs no progress handler: the allocator asks about the time meanwhile, and while
  // the statement runs too (a step may take long between two checks of the handler).
  const Interruption interruption(heap_, [this] { return mustStop(); });
  schema_.startStatement();
  sqlite3_stmt* statement = nullptr;
  if (const int rc = sqlite3_prepare_v2(handle, next, -1, &statement, &tail); rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    failureCode_ = rc;
    return reason(sqlite3_errmsg(handle));
  }
  if (statement == nullptr) return std::nullopt;  // white space or a comment
  std::optional<std::string> failure;
  if (sqlite3_stmt_readonly(statement)) failure = "it only reads";
  if (!failure) {
    if (std::optional<std::string> unread = schema_.beforeRun(db)) failure = reason(*unread);
  }
  while (!failure) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      failure = reason(sqlite3_errmsg(handle));
      failedForRoom_ = (rc & 0xff) == SQLITE_FULL;
      failureCode_ = rc;
    }
  }
  sqlite3_finalize(statement);
  if (failure) return failure;
  const std::vector<std::string>& dropped = schema_.droppedTables();
  droppedTables_.insert(droppedTables_.end(), dropped.begin(), dropped.end());
  if (std::optional<std::string> grown = schema_.afterRun(db)) return reason(*grown);
  if (!schema_.storedTables().empty()) return checkStoredTables(db);
  return std::nullopt;
}
