#include "database/PatchRun.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

#include "database/AppEnding.h"
#include "database/DateFormatters.h"
#include "database/GuideBounds.h"
#include "database/GuideCheck.h"
#include "database/GuideCost.h"
#include "database/GuideSchema.h"
#include "database/PatchRoom.h"
#include "database/RestaurantsInternal.h"
#include "database/SearchIndex.h"
#include "platform/foundation/AsciiCase.h"
#include "platform/services/Database.h"

namespace {

using Outcome = PatchRun::Outcome;

// A run's outcome, with the row that last dropped each table of the main schema (lower case).
struct Run {
  Outcome outcome;
  std::map<std::string, std::string> droppedBy;
};

// Why the patch file's `updates` is not a table of statements to read, if it is not.
std::optional<std::string> statementTableProblem(platform::Database& source, PatchGuard& guard) {
  auto rows = source.executeQuery(
      "SELECT type, rootpage FROM main.sqlite_master "
      "WHERE name = 'updates' COLLATE NOCASE AND type IN ('table', 'view')");
  if (!rows) return guard.reason(source.lastErrorMessage());
  if (!rows->next()) {
    return rows->failed() ? guard.reason(source.lastErrorMessage()) : "there is no updates";
  }
  if (rows->stringForColumn(0).value_or("") != "table") return "updates is a view, not a table";
  if (rows->longLongIntForColumn(1) <= 0) return "updates is a virtual table, not a table";
  return std::nullopt;
}

void refuseTable(Outcome& outcome, std::string reason, int fault = 0) {
  outcome.refused = Outcome::Refused::table;
  outcome.reason = std::move(reason);
  outcome.fault = fault;
}

// Runs the rows in order on `target`, reporting progress; stops at the first refusal, which
// the outcome then names.
void runRows(platform::Database& source, platform::Database& target, PatchGuard& guard,
             const PatchRun::Progress& progress, Run& run) {
  Outcome& outcome = run.outcome;
  // A read of the patch file that failed for the engine, not for the file's shape.
  const auto unread = [&] {
    refuseTable(outcome, guard.reason(source.lastErrorMessage()), source.lastErrorCode());
  };
  if (std::optional<std::string> problem = statementTableProblem(source, guard)) {
    refuseTable(outcome, std::move(*problem), source.lastErrorCode());
    return;
  }
  auto count = source.executeQuery("SELECT count(*) FROM updates");
  if (!count) return unread();
  while (count->next()) outcome.total = count->longLongIntForColumn(0);
  if (count->failed()) return unread();
  count->close();
  auto rows = source.executeQuery("SELECT number, patch FROM updates ORDER BY number");
  if (!rows) return unread();
  while (rows->next()) {
    auto row = [&] {
      return rows->stringForColumn(0).value_or("at place " + std::to_string(outcome.done + 1));
    };
    if (std::optional<std::string> statements = rows->stringForColumn(1)) {
      if (std::optional<std::string> failure = guard.runStatements(target, *statements)) {
        outcome.refused = Outcome::Refused::statement;
        outcome.row = row();
        outcome.reason = std::move(*failure);
        outcome.fault = guard.failureCode();
        return;
      }
      for (const std::string& table : guard.takeDroppedTables())
        run.droppedBy[platform::asciiLowercased(table)] = row();
    }
    ++outcome.done;
    if (progress) progress(outcome.done, outcome.total);
  }
  if (rows->failed()) unread();
}

// A value as a console line shows it: printable ASCII as it is, other bytes as \xNN, at most
// 40 bytes of it.
std::string shown(const std::optional<std::string>& value) {
  if (!value) return "NULL";
  constexpr size_t kMost = 40;
  std::string out;
  for (size_t i = 0; i < value->size() && i < kMost; ++i) {
    const auto c = static_cast<unsigned char>((*value)[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      out += std::string("\\x") + kHex[c >> 4] + kHex[c & 0xf];
    }
  }
  if (value->size() > kMost) out += "\u2026";
  return out;
}

// What is wrong with the version date of the copy's result, if anything: every "version_date"
// of its `extras`, as the app reads them, must be exactly `expected`.
std::optional<std::string> versionProblem(platform::Database& db, const std::string& expected) {
  const std::string asNamed = ", not " + expected + " as its name says";
  auto rows = db.executeQuery(restaurants_detail::kMainVersionDateQuery);
  if (!rows) return "has no version date" + asNamed;
  bool found = false;
  while (rows->next()) {
    found = true;
    std::optional<std::string> value = rows->stringForColumn(0);
    if (value != expected) return "has version date " + shown(value) + asNamed;
  }
  if (!found || rows->failed()) return "has no version date" + asNamed;
  return std::nullopt;
}

// Why the result holds more than a guide may (GuideBounds.h), or more than the patch may make
// the app build: the side index the app builds for it may grow as the guide may (by `growth`
// times what it may take before, or by `leastGrowthBytes`), reckoned at its bound.
std::optional<std::string> costProblem(platform::Database& target,
                                       const std::optional<guide_bounds::Measure>& before,
                                       const PatchLimits& limits,
                                       std::optional<guide_bounds::Measure>& after) {
  after = guide_bounds::measure(target);
  if (!after) return "its texts cannot be read";
  if (std::optional<std::string> over = guide_bounds::firstOver(*after)) return over;
  if (!before || !(limits.growth > 0)) return std::nullopt;
  const int64_t indexBefore = SearchIndex::sizeBound(before->indexedTextBytes(), before->places);
  const int64_t indexAfter = SearchIndex::sizeBound(after->indexedTextBytes(), after->places);
  const int64_t most =
      std::max(indexBefore + static_cast<int64_t>(static_cast<double>(indexBefore) * limits.growth),
               indexBefore + limits.leastGrowthBytes);
  if (indexAfter <= most) return std::nullopt;
  return "the side index the app builds for it may take " + std::to_string(indexAfter) +
         " bytes, more than " + std::to_string(most) + " as a patch may make it";
}

// Drops what the statements left in the connection's temporary schema: it is no part of the
// guide, and would stand in for the guide's tables of the same names in the app's statements,
// which the checks run. False when one cannot be dropped.
bool dropTemporaryObjects(platform::Database& target) {
  std::vector<std::pair<std::string, std::string>> objects;
  {
    auto rows = target.executeQuery(
        "SELECT type, name FROM sqlite_temp_master WHERE type IN ('table', 'view')");
    if (!rows) return false;
    while (rows->next())
      objects.emplace_back(rows->stringForColumn(0).value_or(""),
                           rows->stringForColumn(1).value_or(""));
    if (rows->failed()) return false;
  }
  for (const auto& [type, name] : objects) {
    const std::string what = type == "view" ? "VIEW" : "TABLE";
    if (!target.executeUpdate("DROP " + what + " temp." + platform::quotedIdentifier(name)))
      return false;
  }
  return true;
}

// The result's lacks (a table or column the copy had that the app reads), then what stands under
// the names of the tables the app reads and their shape, then what it holds and makes the app
// build, then what it costs the app, then its version date.
void checkResult(platform::Database& target, const guide_schema::Schema& before,
                 const std::optional<guide_bounds::Measure>& measuredBefore,
                 const PatchLimits& limits, const std::string& versionDate, Run& run) {
  Outcome& outcome = run.outcome;
  // Deleting rows is data; taking away a table or a column the app reads is damage.
  if (std::optional<std::string> missing =
          guide_schema::firstMissing(before, guide_schema::schemaOf(target))) {
    outcome.refused = Outcome::Refused::result;
    const std::string table = missing->substr(0, missing->find('.'));
    if (auto dropped = run.droppedBy.find(table); dropped != run.droppedBy.end())
      outcome.row = dropped->second;
    outcome.reason = std::move(*missing);
    return;
  }
  // A view (or any object but a table) where the app reads a table runs what it likes at each
  // read, also under the name of a table the guide did not have; a table of another shape than
  // the app's statements read (without rowid, identifiers of a text type) shows nothing.
  if (std::optional<std::string> other = guide_schema::firstShapeFault(target)) {
    outcome.refused = Outcome::Refused::shape;
    outcome.reason = std::move(*other);
    return;
  }
  // Texts longer, or rows more, than any real guide holds cost every launch after it.
  std::optional<guide_bounds::Measure> after;
  if (std::optional<std::string> costly = costProblem(target, measuredBefore, limits, after)) {
    outcome.refused = Outcome::Refused::bounds;
    outcome.reason = std::move(*costly);
    return;
  }
  // The work of the app's statements on it, as on any guide the app takes (GuideCost.h).
  if (!dropTemporaryObjects(target)) {
    outcome.refused = Outcome::Refused::cost;
    outcome.reason = target.lastErrorMessage();
    outcome.fault = target.lastErrorCode();
    return;
  }
  const guide_cost::Verdict cost = guide_cost::judge(target, *after);
  if (!cost.within()) {
    outcome.refused = Outcome::Refused::cost;
    outcome.reason = cost.reason;
    if (cost.kind == guide_cost::Verdict::Kind::unread) outcome.fault = cost.code;
    return;
  }
  if (versionDate.empty()) return;
  if (std::optional<std::string> problem = versionProblem(target, versionDate)) {
    outcome.refused = Outcome::Refused::version;
    outcome.reason = std::move(*problem);
  }
}

}  // namespace

std::string PatchRun::Outcome::description() const {
  switch (refused) {
    case Refused::nothing:
      return "statements are applied";
    case Refused::statement:
      return "statement " + row + " is refused (" + reason + ")";
    case Refused::table:
      return "table of statements is refused (" + reason + ")";
    case Refused::result:
      if (!row.empty()) return "statement " + row + " removed " + reason + ", which the app reads";
      return "result lacks " + reason + ", which the app reads";
    case Refused::shape:
    case Refused::bounds:
      return "result is refused (" + reason + ")";
    case Refused::cost:
      return "result costs more than any guide may (" + reason + ")";
    case Refused::version:
      return "result " + reason;
    case Refused::copy:
      return "copy cannot be changed";
    case Refused::stopped:
      return "statements were stopped (" + reason + ")";
  }
  return {};
}

PatchRun::Outcome PatchRun::run(platform::DatabaseQueue& patch, platform::DatabaseQueue& copy,
                                const PatchLimits& limits, const std::string& versionDate,
                                const Progress& progress) {
  Run run;
  Outcome& outcome = run.outcome;
  PatchRoom room(copy, limits.growth, limits.leastGrowthBytes);
  bool ran = false;
  bool stopped = false;
  bool wantedRoom = false;
  bool overran = false;
  const bool committed = copy.inTransaction([&](platform::Database& target, bool& rollback) {
    ran = true;
    const guide_schema::Schema before = guide_schema::schemaOf(target);
    // What the side index of the guide before holds: what the patch may make it grow by.
    const std::optional<guide_bounds::Measure> measuredBefore =
        guide_bounds::measureIndexedText(target);
    // The copy the patch starts from does not read (damage, or this machine): no statement runs.
    if (!measuredBefore &&
        guide_check::causeOf(target.lastErrorCode()) != guide_check::Cause::other &&
        guide_check::causeOf(target.lastErrorCode()) != guide_check::Cause::none) {
      outcome.refused = Outcome::Refused::copy;
      outcome.fault = target.lastErrorCode();
      outcome.reason = target.lastErrorMessage();
      rollback = true;
      return;
    }
    {
      PatchGuard guard(limits);
      PatchGuard::Scope onCopy(guard, target);
      patch.inDatabase([&](platform::Database& source) {
        PatchGuard::Scope onPatch(guard, source, PatchGuard::Role::reads);
        runRows(source, target, guard, progress, run);
      });
      stopped = guard.stoppedByApp();
      wantedRoom = guard.failedForRoom();
      overran = guard.overrun().has_value();
    }
    if (outcome.applied()) checkResult(target, before, measuredBefore, limits, versionDate, run);
    if (!outcome.applied()) rollback = true;
  });
  if (outcome.applied() && (!ran || !committed)) {
    // The transaction could not begin or commit: the copy's file, not the patch.
    outcome.refused = Outcome::Refused::copy;
    copy.inDatabase([&](platform::Database& db) {
      outcome.fault = db.lastErrorCode();
      outcome.reason = db.lastErrorMessage();
    });
    if (outcome.fault == 0) outcome.fault = SQLITE_CANTOPEN;
  }
  // A bound of the patch's stopped it: the patch's doing, whatever the engine said.
  if (overran) outcome.fault = 0;
  if (!outcome.applied() && (stopped || PatchGuard::isStoppingAll())) {
    outcome.refused = Outcome::Refused::stopped;
    outcome.reason = "the app is ending";
    outcome.fault = 0;
  } else if (outcome.refused == Outcome::Refused::statement && wantedRoom && room.wasTheBound()) {
    outcome.reason = "it makes the guide larger than a patch may";
    outcome.fault = 0;
  }
  return outcome;
}

std::optional<platform::NSDate> PatchRun::checkedVersionDate(platform::DatabaseQueue& copy) {
  // What it holds and costs was judged in its transaction, on this same connection.
  const guide_check::Verdict verdict = guide_check::checkPages(copy);
  return verdict.sound() ? verdict.versionDate : std::nullopt;
}
