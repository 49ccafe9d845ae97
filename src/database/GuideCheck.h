// The checks a guide file passes before the app uses it, and what an engine failure on the way
// says of its cause: the file's fault, or this machine's.
//
// A guide the app is to use must read whole and pass its checks: it has a version date, answers
// the probe, holds nothing but real tables under the names of the tables the app reads
// (GuideSchema.h), holds no more than any guide may (GuideBounds.h), costs the app no more than
// any guide may (GuideCost.h), and passes "PRAGMA quick_check", which reads every page of its
// tables and indexes and accounts for every other page of the file. What it holds and costs is
// judged by one function, `judgeContent`, wherever a guide is taken: a patch's result inside its
// transaction (PatchRun.h, which then checks only the pages once committed), a downloaded guide
// and a guide found in Documents (Restaurants), a guide or patch the guide tool publishes. A check
// that could not be made for this machine (a full disk, a read error, no memory, a file it cannot
// open) is not a verdict on the guide: it says so apart. Thread contract: pure functions; a
// connection is used inside its queue's blocks, on the caller's thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"

namespace platform {
class Database;
class DatabaseQueue;
}  // namespace platform

namespace guide_check {

// What an engine result code (primary or extended) says of the failure's cause.
enum class Cause {
  none,     // no failure (SQLITE_OK, SQLITE_ROW, SQLITE_DONE)
  machine,  // this machine: its files, memory or locks (SQLITE_FULL, SQLITE_IOERR,
            // SQLITE_CANTOPEN, SQLITE_NOMEM, SQLITE_BUSY, SQLITE_LOCKED, SQLITE_READONLY,
            // SQLITE_PERM, SQLITE_NOLFS, SQLITE_PROTOCOL)
  damage,   // the file does not read as a database (SQLITE_CORRUPT, SQLITE_NOTADB)
  other,    // the statement itself: a rule, a constraint, an error of its text
};
Cause causeOf(int code);

// Whether a file of `bytes` ends inside a page: every page size a guide can have is a multiple
// of 512 bytes, so such a file was cut off or grown (an interrupted copy, damage).
bool endsInsideAPage(uint64_t bytes);

struct Verdict {
  // sound: the app uses it; refused: it reads whole, but the app would not use it; damaged: it
  // does not read whole; failed: it could not be checked on this machine.
  enum class Kind { sound, refused, damaged, failed };
  Kind kind = Kind::failed;
  std::optional<platform::NSDate> versionDate;  // with sound
  // Why not: "has no version date", "answers no probe (…)", "holds what the app cannot read as
  // its tables (offers is a view, not a table)", "holds more than any guide may (…)", "costs more
  // than any guide may (…)", "PRAGMA quick_check finds: Page 50: …", or the engine's message
  // ("disk I/O error").
  std::string reason;

  bool sound() const { return kind == Kind::sound; }
};

// Judges what the main database of a keyed connection holds and costs: what stands under the
// names of the tables the app reads (GuideSchema.h), then what it holds (GuideBounds.h), then
// what it costs (GuideCost.h). Sound (without a version date) when the app would take it. The
// connection must hold no temporary tables or views (PatchRun drops a patch's before). Once the
// app is ending the judgement stops within a few thousand steps of the engine, with a verdict
// that is no sound one.
Verdict judgeContent(platform::Database& db);

// Checks the main database of a keyed connection, in this order: version date, probe, its
// content (`judgeContent`), quick_check. Once the app is ending (AppEnding.h) the checks stop
// within a few thousand steps of the engine, with a verdict that is no sound one.
Verdict checkThroughout(platform::DatabaseQueue& guide);

// The same but for the content, for a guide whose content was judged on the same connection
// since its last change (a patch's result, judged in its transaction): version date, probe,
// quick_check.
Verdict checkPages(platform::DatabaseQueue& guide);

}  // namespace guide_check
