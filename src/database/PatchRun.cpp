#include "database/PatchRun.h"

#include "database/DateFormatters.h"
#include "database/GuideSchema.h"
#include "database/RestaurantsInternal.h"
#include "platform/services/Database.h"

namespace {

using Outcome = PatchRun::Outcome;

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

void refuseTable(Outcome& outcome, std::string reason) {
  outcome.refused = Outcome::Refused::table;
  outcome.reason = std::move(reason);
}

// Runs the rows in order on `target`, reporting progress; stops at the first refusal, which
// `outcome` then names.
void runRows(platform::Database& source, platform::Database& target, PatchGuard& guard,
             const PatchRun::Progress& progress, Outcome& outcome) {
  if (std::optional<std::string> problem = statementTableProblem(source, guard)) {
    refuseTable(outcome, std::move(*problem));
    return;
  }
  auto count = source.executeQuery("SELECT count(*) FROM updates");
  if (!count) return refuseTable(outcome, guard.reason(source.lastErrorMessage()));
  while (count->next()) outcome.total = count->longLongIntForColumn(0);
  if (count->failed()) return refuseTable(outcome, guard.reason(source.lastErrorMessage()));
  count->close();
  auto rows = source.executeQuery("SELECT number, patch FROM updates ORDER BY number");
  if (!rows) return refuseTable(outcome, guard.reason(source.lastErrorMessage()));
  while (rows->next()) {
    if (std::optional<std::string> statements = rows->stringForColumn(1)) {
      if (std::optional<std::string> failure = guard.runStatements(target, *statements)) {
        outcome.refused = Outcome::Refused::statement;
        outcome.row =
            rows->stringForColumn(0).value_or("at place " + std::to_string(outcome.done + 1));
        outcome.reason = std::move(*failure);
        return;
      }
    }
    ++outcome.done;
    if (progress) progress(outcome.done, outcome.total);
  }
  if (rows->failed()) refuseTable(outcome, guard.reason(source.lastErrorMessage()));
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
      return "result lacks " + reason + ", which the app reads";
    case Refused::copy:
      return "copy cannot be changed";
  }
  return {};
}

PatchRun::Outcome PatchRun::run(platform::DatabaseQueue& patch, platform::DatabaseQueue& copy,
                                const PatchLimits& limits, const Progress& progress) {
  Outcome outcome;
  bool ran = false;
  const bool committed = copy.inTransaction([&](platform::Database& target, bool& rollback) {
    ran = true;
    const guide_schema::Schema before = guide_schema::schemaOf(target);
    {
      PatchGuard guard(limits);
      PatchGuard::Scope onCopy(guard, target);
      patch.inDatabase([&](platform::Database& source) {
        PatchGuard::Scope onPatch(guard, source);
        runRows(source, target, guard, progress, outcome);
      });
    }
    // Deleting rows is data; taking away a table or a column the app reads is damage.
    if (outcome.applied()) {
      if (std::optional<std::string> missing =
              guide_schema::firstMissing(before, guide_schema::schemaOf(target))) {
        outcome.refused = Outcome::Refused::result;
        outcome.reason = std::move(*missing);
      }
    }
    if (!outcome.applied()) rollback = true;
  });
  if (outcome.applied() && (!ran || !committed)) outcome.refused = Outcome::Refused::copy;
  return outcome;
}

std::optional<platform::NSDate> PatchRun::checkedVersionDate(platform::DatabaseQueue& copy) {
  using restaurants_detail::kMainProbe;
  using restaurants_detail::kMainVersionDateQuery;
  std::optional<platform::NSDate> date;
  bool sound = false;
  copy.inDatabase([&](platform::Database& db) {
    if (auto rows = db.executeQuery(kMainVersionDateQuery); rows && rows->next()) {
      std::optional<std::string> text = rows->stringForColumn("val");
      date = text ? dateFormatterA().dateFromString(*text) : std::nullopt;
    }
    if (!date) return;
    auto probe = db.executeQuery(kMainProbe);
    if (!probe || !probe->next()) return;
    probe->close();
    auto check = db.executeQuery("PRAGMA main.quick_check");
    sound = check && check->next() && check->stringForColumn(0).value_or("") == "ok";
  });
  return sound ? date : std::nullopt;
}
