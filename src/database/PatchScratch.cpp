/*
 * Holds a private in-memory connection on which patch-supplied table definitions and SQL-function
 * bodies are prepared under the patch authorizer, with values bounded by the given byte limit.
 * Statements used by `call` are prepared once and kept in `statements_` until destruction.
 * `internal_` is raised only around the class's own reads and drops of the scratch schema, so
 * those bypass the authorizer while everything taken from a patch does not.
 */
#include "database/PatchScratch.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "database/PatchAuthorizer.h"
#include "platform/services/Database.h"

namespace {

// Semicolons count as space, so a trailing ";" passes; empty text passes.
bool onlySpace(const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != ';')
      return false;
  }
  return true;
}

}  // namespace

PatchScratch::PatchScratch(int64_t valueBytes) {
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // The open may hand back a handle even on failure; it is closed, and a null `db_` makes
    // `statement` fail and `checkTableDefinition` answer "out of memory".
    sqlite3_close_v2(db_);
    db_ = nullptr;
    return;
  }
  // Clamped because the limit takes an int: 5,000,000,000 becomes 2,147,483,647.
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH,
                static_cast<int>(std::min<int64_t>(valueBytes, INT32_MAX)));
  sqlite3_set_authorizer(db_, &PatchScratch::authorize, this);
}

PatchScratch::~PatchScratch() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  sqlite3_close_v2(db_);
}

int PatchScratch::authorize(void* self, int action, const char* arg1, const char* arg2,
                            const char* database, const char* trigger) {
  if (static_cast<PatchScratch*>(self)->internal_) return SQLITE_OK;
  return patchAuthorizer(action, arg1, arg2, database, trigger);
}

sqlite3_stmt* PatchScratch::statement(const char* sql) {
  // The cached statement is shared, so every use must leave it reset and unbound, as `call` does.
  if (auto found = statements_.find(sql); found != statements_.end()) return found->second;
  sqlite3_stmt* prepared = nullptr;
  // A failed preparation is not cached, so a later call tries again.
  if (db_ == nullptr || sqlite3_prepare_v2(db_, sql, -1, &prepared, nullptr) != SQLITE_OK) {
    sqlite3_finalize(prepared);
    return nullptr;
  }
  statements_[sql] = prepared;
  return prepared;
}

void PatchScratch::call(sqlite3_context* context, const char* sql, int count,
                        sqlite3_value** arguments) {
  sqlite3_stmt* call = statement(sql);
  if (call == nullptr) {
    sqlite3_result_error(context, db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory", -1);
    return;
  }
  // Arguments bind to ?1…?count; the statement's first column of its first row becomes the
  // function's result.
  for (int i = 0; i < count; ++i) sqlite3_bind_value(call, i + 1, arguments[i]);
  const int rc = sqlite3_step(call);
  if (rc == SQLITE_ROW) {
    sqlite3_result_value(context, sqlite3_column_value(call, 0));
  } else {
    const int code = sqlite3_errcode(db_);
    // Too-big and out-of-memory are passed on as their own result kinds; other failures carry the
    // scratch engine's message and code.
    if (code == SQLITE_TOOBIG) {
      sqlite3_result_error_toobig(context);
    } else if (code == SQLITE_NOMEM) {
      sqlite3_result_error_nomem(context);
    } else {
      sqlite3_result_error(context, sqlite3_errmsg(db_), -1);
      sqlite3_result_error_code(context, code);
    }
  }
  sqlite3_reset(call);
  sqlite3_clear_bindings(call);
}

std::optional<std::string> PatchScratch::madeTable() {
  // Only the first table is read; the scratch holds at most one, since each check drops the table
  // it made.
  internal_ = true;
  std::optional<std::string> name;
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &query,
                         nullptr) == SQLITE_OK &&
      sqlite3_step(query) == SQLITE_ROW) {
    name = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
  }
  sqlite3_finalize(query);
  internal_ = false;
  return name;
}

std::optional<std::string> PatchScratch::checkTableDefinition(const std::string& createSql) {
  if (db_ == nullptr) return "out of memory";
  auto run = [&](const std::string& sql) -> std::optional<std::string> {
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, &tail);
    if (rc == SQLITE_OK && statement != nullptr) {
      rc = sqlite3_step(statement);
      // A statement that yields a row or finishes counts as success; text left after it is refused
      // even then.
      if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    std::optional<std::string> failure;
    if (rc != SQLITE_OK)
      failure = sqlite3_errmsg(db_);
    else if (tail != nullptr && !onlySpace(tail))
      failure = "it stores more than one expression";
    sqlite3_finalize(statement);
    return failure;
  };
  // The definition made again resolves its check constraints under the authorizer.
  if (std::optional<std::string> failure = run(createSql)) return failure;
  const std::optional<std::string> table = madeTable();
  if (!table) return "its table cannot be read back";
  // Defaults are taken up by later inserts without the authorizer: each is prepared under it.
  std::vector<std::string> defaults;
  // `table_info` gives each column's default as text in column 4.
  internal_ = true;
  sqlite3_stmt* columns = nullptr;
  if (sqlite3_prepare_v2(db_,
                         ("PRAGMA table_info(" + platform::quotedIdentifier(*table) + ")").c_str(),
                         -1, &columns, nullptr) == SQLITE_OK) {
    while (sqlite3_step(columns) == SQLITE_ROW) {
      if (const unsigned char* value = sqlite3_column_text(columns, 4))
        defaults.emplace_back(reinterpret_cast<const char*>(value));
    }
  }
  sqlite3_finalize(columns);
  internal_ = false;
  std::optional<std::string> failure;
  for (const std::string& value : defaults) {
    sqlite3_stmt* prepared = nullptr;
    const char* tail = nullptr;
    // A default "(1+2)" is prepared as "SELECT (1+2)"; one carrying a second statement leaves a
    // tail and is refused.
    const std::string select = "SELECT " + value;
    if (sqlite3_prepare_v2(db_, select.c_str(), -1, &prepared, &tail) != SQLITE_OK) {
      failure = sqlite3_errmsg(db_);
    } else if (tail != nullptr && !onlySpace(tail)) {
      failure = "a default that is not one expression";
    }
    sqlite3_finalize(prepared);
    if (failure) break;
  }
  // The table is dropped, with any failure ignored, so the next definition finds an empty scratch
  // schema.
  internal_ = true;
  sqlite3_exec(db_, ("DROP TABLE " + platform::quotedIdentifier(*table)).c_str(), nullptr, nullptr,
               nullptr);
  internal_ = false;
  return failure;
}
