#include "database/GuideCheck.h"

#include <sqlite3.h>

#include <algorithm>

#include "database/AppEnding.h"
#include "database/DateFormatters.h"
#include "database/GuideBounds.h"
#include "database/GuideCost.h"
#include "database/GuideSchema.h"
#include "database/RestaurantsInternal.h"
#include "platform/services/Database.h"

namespace guide_check {

namespace {

// The verdict on a read that failed (`rows` nothing, or a step that failed) or gave no row: by
// the engine's code, or `refusal` when the read itself went well.
// The verdict an engine error of this cause gives: the machine's, a damaged file, or a refusal.
Verdict::Kind kindOf(Cause cause) {
  switch (cause) {
    case Cause::machine:
      return Verdict::Kind::failed;
    case Cause::damage:
      return Verdict::Kind::damaged;
    case Cause::none:
    case Cause::other:
      break;
  }
  return Verdict::Kind::refused;
}

Verdict failedRead(platform::Database& db, const std::string& refusal) {
  Verdict verdict;
  const Cause cause = causeOf(db.lastErrorCode());
  verdict.kind = kindOf(cause);
  verdict.reason = cause == Cause::none ? refusal : db.lastErrorMessage();
  return verdict;
}

// What "PRAGMA quick_check" finds first: the first line of its answer past those that name a
// schema ("*** in database main ***"), cut to a line's length.
std::string firstFinding(platform::ResultSet& rows) {
  constexpr size_t kMost = 200;
  std::string finding;
  do {
    const std::string text = rows.stringForColumn(0).value_or("");
    for (size_t start = 0; start < text.size() && finding.empty();) {
      const size_t end = std::min(text.find('\n', start), text.size());
      if (text.compare(start, 4, "*** ") != 0) finding = text.substr(start, end - start);
      start = end + 1;
    }
  } while (finding.empty() && rows.next());
  if (finding.size() > kMost) finding = finding.substr(0, kMost) + "\u2026";
  return finding;
}

}  // namespace

Cause causeOf(int code) {
  switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return Cause::none;
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_NOLFS:
    case SQLITE_PROTOCOL:
      return Cause::machine;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Cause::damage;
    default:
      return Cause::other;
  }
}

bool endsInsideAPage(uint64_t bytes) {
  return bytes % 512 != 0;
}

Verdict judgeContent(platform::Database& db) {
  Verdict verdict;
  if (std::optional<std::string> other = guide_schema::firstShapeFault(db)) {
    verdict.kind = Verdict::Kind::refused;
    verdict.reason = "holds what the app cannot read as its tables (" + *other + ")";
    return verdict;
  }
  std::optional<guide_bounds::Measure> measured;
  {
    // Measuring a whole guide takes a while: the app's end does not wait for it.
    const AppEnding::StopsStatements stops(db);
    measured = guide_bounds::measure(db);
  }
  if (!measured) return failedRead(db, "its texts cannot be read");
  if (std::optional<std::string> over = guide_bounds::firstOver(*measured)) {
    verdict.kind = Verdict::Kind::refused;
    verdict.reason = "holds more than any guide may (" + *over + ")";
    return verdict;
  }
  const guide_cost::Verdict cost = guide_cost::judge(db, *measured);
  switch (cost.kind) {
    case guide_cost::Verdict::Kind::within:
      verdict.kind = Verdict::Kind::sound;
      return verdict;
    case guide_cost::Verdict::Kind::over:
      verdict.kind = Verdict::Kind::refused;
      verdict.reason = "costs more than any guide may (" + cost.reason + ")";
      return verdict;
    case guide_cost::Verdict::Kind::unread:
      break;
  }
  verdict.kind = kindOf(causeOf(cost.code));
  verdict.reason = cost.reason;
  return verdict;
}

namespace {

// The checks of a guide, with its content judged or not.
Verdict check(platform::DatabaseQueue& guide, bool content) {
  using restaurants_detail::kMainProbe;
  using restaurants_detail::kMainVersionDateQuery;
  Verdict verdict;
  guide.inDatabase([&](platform::Database& db) {
    std::optional<platform::NSDate> date;
    {
      auto rows = db.executeQuery(kMainVersionDateQuery);
      if (!rows || !rows->next()) {
        verdict = failedRead(db, "has no version date");
        return;
      }
      const std::optional<std::string> text = rows->stringForColumn("val");
      date = text ? dateFormatterA().dateFromString(*text) : std::nullopt;
    }
    if (!date) {
      verdict = failedRead(db, "has no version date");
      return;
    }
    {
      auto probe = db.executeQuery(kMainProbe);
      if (!probe || !probe->next()) {
        verdict = failedRead(db, "answers no probe (no row in price_ranks)");
        return;
      }
    }
    if (content) {
      if (Verdict judged = judgeContent(db); !judged.sound()) {
        verdict = std::move(judged);
        return;
      }
    }
    // A whole guide takes a while: the app's end does not wait for it.
    const AppEnding::StopsStatements stops(db);
    auto check = db.executeQuery("PRAGMA main.quick_check");
    if (!check || !check->next()) {
      verdict = failedRead(db, "PRAGMA quick_check answers nothing");
      if (verdict.kind == Verdict::Kind::refused) verdict.kind = Verdict::Kind::damaged;
      return;
    }
    const std::string finding = firstFinding(*check);
    if (finding != "ok") {
      verdict.kind = Verdict::Kind::damaged;
      verdict.reason = "PRAGMA quick_check finds: " + finding;
      return;
    }
    verdict.kind = Verdict::Kind::sound;
    verdict.versionDate = date;
  });
  return verdict;
}

}  // namespace

Verdict checkThroughout(platform::DatabaseQueue& guide) {
  return check(guide, true);
}

Verdict checkPages(platform::DatabaseQueue& guide) {
  return check(guide, false);
}

}  // namespace guide_check
