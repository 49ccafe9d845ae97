// The bare engine: SQLCipher connections and statements used directly through the sqlite3 API,
// with nothing between the caller and the engine (no wrapper, no serial queue, no lock, no
// cache). The benchmark baselines are written with it.
//
// A statement is prepared, bound, stepped and finalised on every call. The wrapper keeps the
// prepared statements of the texts it runs again (Database.h), so where the object runs a text
// more than once it skips the preparation the baseline does every time.
// The engine is set up as the app sets it up (its allocator, DatabaseHeapBound.h), whichever of the
// two opens a connection first.
// Thread contract: one connection per thread. Ownership: a RawDatabase owns its connection and
// closes it when destroyed.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "platform/services/DatabaseHeapBound.h"

namespace bench {

// An argument bound to a "?" parameter.
using RawArg = std::variant<int64_t, std::string_view>;

class RawDatabase final {
 public:
  // Opens the file with SQLite's open flags and, when `key` is not empty, applies the key (the
  // key statement's work: the page key is derived at the first read).
  RawDatabase(const std::string& path, int flags, std::string_view key = {}) {
    platform::prepareDatabaseEngine();
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
      return;
    }
    if (!key.empty() && sqlite3_key(db_, key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
    }
  }
  ~RawDatabase() { sqlite3_close_v2(db_); }
  RawDatabase(const RawDatabase&) = delete;
  RawDatabase& operator=(const RawDatabase&) = delete;

  bool ok() const { return db_ != nullptr; }
  sqlite3* handle() { return db_; }

  // Runs one statement with its arguments and calls `onRow(statement)` for every row. False
  // when the statement cannot be prepared or a step fails.
  template <typename OnRow>
  bool query(std::string_view sql, std::initializer_list<RawArg> args, OnRow&& onRow) {
    sqlite3_stmt* statement = nullptr;
    if (db_ == nullptr || sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()),
                                             &statement, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement);
      return false;
    }
    int index = 1;
    for (const RawArg& arg : args) {
      if (const int64_t* number = std::get_if<int64_t>(&arg)) {
        sqlite3_bind_int64(statement, index++, *number);
      } else {
        const std::string_view text = std::get<std::string_view>(arg);
        sqlite3_bind_text(statement, index++, text.data(), static_cast<int>(text.size()),
                          SQLITE_STATIC);
      }
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) onRow(statement);
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
  }

  // Runs every statement of the text; false on the first failure.
  bool exec(const std::string& sql) {
    return db_ != nullptr && sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }

 private:
  sqlite3* db_ = nullptr;
};

// Column readers for the rows handed to `onRow`.
inline std::string_view textColumn(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (text == nullptr) return {};
  return {text, static_cast<size_t>(sqlite3_column_bytes(statement, column))};
}

inline bool isNullColumn(sqlite3_stmt* statement, int column) {
  return sqlite3_column_type(statement, column) == SQLITE_NULL;
}

}  // namespace bench
