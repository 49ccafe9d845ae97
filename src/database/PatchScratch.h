// A private connection to an empty in-memory database beside a patch's connections.
//
// It serves two purposes for the patch guard (PatchGuard.h):
// - It runs the built-in functions whose cost grows faster than their input (the guard decides
//   first that a call's worst case is within bound; the patch's connections then have these
//   functions call through here, as their own names are taken over there).
// - It checks what a statement stored where the authorizer does not look when the statement is
//   prepared: a column's default (evaluated by later inserts without the authorizer's check of
//   its functions) and a check constraint added by ALTER TABLE. The stored table definition is
//   made again here, and each default prepared, under the patch authorizer.
// Its length limit is the patch's; its memory counts against the patch's heap bound (it lives
// on the patch's thread).
// Thread contract: made, used and destroyed on one thread (the patch's).
// Ownership: owns its connection and its prepared statements.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

class PatchScratch final {
 public:
  // An in-memory connection with the patch authorizer and the length limit `valueBytes`.
  explicit PatchScratch(int64_t valueBytes);
  ~PatchScratch();
  PatchScratch(const PatchScratch&) = delete;
  PatchScratch& operator=(const PatchScratch&) = delete;

  // Evaluates `sql`, a "SELECT f(?1, …)" of a built-in function, with the arguments, and sets
  // its value or its error (the engine's code and message) on `context`.
  void call(sqlite3_context* context, const char* sql, int count, sqlite3_value** arguments);

  // Nothing when the table definition `createSql` (as the engine stores it) and the defaults of
  // its columns pass the patch authorizer; else why not.
  std::optional<std::string> checkTableDefinition(const std::string& createSql);

 private:
  sqlite3_stmt* statement(const char* sql);
  // The name of the table `createSql` made here (read back from the schema), or nothing.
  std::optional<std::string> madeTable();

  sqlite3* db_ = nullptr;
  // The authorizer lets the scratch connection's own reading of its schema through.
  bool internal_ = false;
  std::map<const char*, sqlite3_stmt*> statements_;  // by the text they were prepared from

  static int authorize(void* self, int action, const char* arg1, const char* arg2,
                       const char* database, const char* trigger);
};
