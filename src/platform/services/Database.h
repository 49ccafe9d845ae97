// The database wrapper: SQLCipher connections whose statements run on a serial queue.
//
// Models the platform's SQLite wrapper (a connection, its result sets and a "database queue"
// that runs blocks on the connection one at a time). A `DatabaseQueue` owns one connection;
// every statement of that connection runs inside a block handed to `inDatabase` or
// `inTransaction`. The block runs synchronously on the caller's thread while the queue is held:
// blocks from any number of threads run one at a time, in the order they arrived.
//
// Re-entering a queue from inside one of its own blocks (on the same thread) would deadlock on
// the platform; here it is detected and reported as a programming error: one console line
// ("DatabaseQueue re-entered from inside its own block: <file name>") and a
// `std::logic_error` thrown from the inner call. Blocks of two different queues may nest.
//
// Errors: every failed operation leaves `lastError()` with domain "FMDatabase", the SQLite
// result code and SQLite's message; a successful operation clears it (code 0). Nothing is
// printed for SQL errors: callers decide what to report. No SQL text is ever printed (it may
// hold a key).
//
// Engine: SQLCipher with its default settings; a key is applied with the key statement
// ("PRAGMA KEY='…'") through `executeStatements`, or with `setKey`. Journal mode is left at
// its default (never WAL: guide files are opened read-only).
//
// Statements are cached, as the platform's wrapper does when asked to: a text run again on the
// same connection reuses its prepared statement (reset, its arguments bound afresh) instead of
// preparing it again. Up to 32 texts are kept per connection; none while an authorizer is set.
//
// Not modelled: date columns, named parameters, the platform's retry loop on busy databases
// (use `setBusyTimeout`), interrupting a running statement.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "platform/foundation/NSError.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// An argument bound to a "?" parameter: NULL, integer, real, text or blob.
using SqlValue = std::variant<std::nullptr_t, int64_t, double, std::string, std::vector<uint8_t>>;

// Open flags; the values are SQLite's. Exactly one of read-only and read-write; create only
// with read-write.
enum OpenFlags { kOpenReadOnly = 1, kOpenReadWrite = 2, kOpenCreate = 4 };

// A name quoted as an SQL identifier ("a""b"), for the statements that cannot bind it.
std::string quotedIdentifier(std::string_view name);

// The error domain of the wrapper's errors.
inline constexpr const char* kDatabaseErrorDomain = "FMDatabase";

namespace detail {
struct Connection;
}

// The rows of one query. Move-only; owns its prepared statement until `close()` or the
// destructor hands it back to its connection (kept there to run the same text again, or
// finalised).
// Thread contract: used inside the block of its connection's queue that made it.
// Reading a column before the first `next()`, after the last row, or with an index out of
// range gives the column's empty value (0, 0.0, nothing, no bytes; `columnIsNull` true).
// An unknown column name prints one console line and gives the empty value.
class ResultSet final {
 public:
  ResultSet(ResultSet&& other) noexcept;
  ResultSet& operator=(ResultSet&& other) noexcept;
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;
  ~ResultSet();

  // Steps to the next row. False at the end and on an error (then the connection's
  // `lastError()` says which; `failed()` is true).
  bool next();
  // True when a step failed.
  bool failed() const { return failed_; }

  int columnCount() const;
  // Index of the column of that name (ASCII case-insensitive), or -1.
  int columnIndex(std::string_view name) const;
  std::string columnName(int index) const;

  bool columnIsNull(int index) const;
  bool columnIsNull(std::string_view name) const;
  // Integer value (NULL reads 0; text is converted as SQLite converts it).
  int64_t longLongIntForColumn(int index) const;
  int64_t longLongIntForColumn(std::string_view name) const;
  // 32-bit integer value (truncated as SQLite does).
  int intForColumn(int index) const;
  int intForColumn(std::string_view name) const;
  double doubleForColumn(int index) const;
  double doubleForColumn(std::string_view name) const;
  // Text value; NULL gives nothing.
  std::optional<std::string> stringForColumn(int index) const;
  std::optional<std::string> stringForColumn(std::string_view name) const;
  // Blob bytes; NULL gives no bytes.
  std::vector<uint8_t> dataForColumn(int index) const;
  std::vector<uint8_t> dataForColumn(std::string_view name) const;

  // Ends the statement (handing it back); later reads give empty values and `next()` false.
  void close();

 private:
  friend class Database;
  ResultSet(std::shared_ptr<detail::Connection> connection, sqlite3_stmt* statement);
  bool readable(int index) const;
  int indexForName(std::string_view name) const;

  std::shared_ptr<detail::Connection> connection_;
  sqlite3_stmt* statement_ = nullptr;  // owned
  std::vector<std::string> names_;
  bool onRow_ = false;
  bool failed_ = false;
};

// One connection. Owned by its `DatabaseQueue`; reached only inside that queue's blocks.
// Thread contract: used only inside a block of its queue.
class Database final {
 public:
  // Receives SQLite's authorizer arguments (action code, up to four names) and answers
  // SQLITE_OK, SQLITE_DENY or SQLITE_IGNORE.
  using Authorizer = std::function<int(int action, const char* arg1, const char* arg2,
                                       const char* database, const char* trigger)>;

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Runs every statement of the text in order (rows are discarded); false on the first
  // failure, which stops the rest.
  bool executeStatements(std::string_view sql);
  // Prepares one statement with its arguments bound to its "?" parameters in order. Nothing
  // on a failure (syntax, unknown table, wrong key, wrong argument count, more than one
  // statement in the text).
  std::optional<ResultSet> executeQuery(std::string_view sql, std::vector<SqlValue> args = {});
  // Runs one statement with its arguments to its end; false on a failure.
  bool executeUpdate(std::string_view sql, std::vector<SqlValue> args = {});

  NSError lastError() const;
  std::string lastErrorMessage() const;
  int lastErrorCode() const;
  bool hadError() const { return lastErrorCode() != 0; }

  // Whether a table (type 'table', not a view) of that name exists; name compared without
  // regard to ASCII case. False when the schema cannot be read.
  bool tableExists(std::string_view name);
  // Whether the table has a column of that name (ASCII case-insensitive).
  bool columnExists(std::string_view column, std::string_view table);

  // "BEGIN EXCLUSIVE TRANSACTION", "COMMIT TRANSACTION", "ROLLBACK TRANSACTION".
  bool beginTransaction();
  bool beginDeferredTransaction();
  bool commit();
  bool rollback();
  // True while a transaction is open on the connection.
  bool isInTransaction() const;

  // Applies a key with sqlite3_key (the same as the key statement). The key is not kept.
  bool setKey(std::string_view key);
  // Installs (or, with an empty function, removes) an authorizer for statements prepared
  // from now on.
  void setAuthorizer(Authorizer authorizer);
  void setBusyTimeout(int milliseconds);

  int64_t lastInsertRowId() const;
  int changes() const;
  bool isOpen() const;
  // The raw handle, or nullptr once the queue is closed.
  sqlite3* handle();

 private:
  friend class DatabaseQueue;
  explicit Database(std::shared_ptr<detail::Connection> connection);
  sqlite3_stmt* prepare(std::string_view sql, const std::vector<SqlValue>& args);
  bool closeConnection();

  std::shared_ptr<detail::Connection> connection_;
};

// One connection and its serial queue.
// Thread contract: any thread. Blocks run on the caller's thread, one at a time, first come
// first served; `inDatabase`, `inTransaction` and `close` wait for their turn.
class DatabaseQueue final {
 public:
  // Opens the file with the flags (`OpenFlags` combined). Nothing when it cannot be opened
  // or the flags are not a valid combination; `error` (when given) then says why. A file that
  // is not a database (or needs a key) opens; the first read fails.
  static std::shared_ptr<DatabaseQueue> open(const std::string& path, int flags,
                                             NSError* error = nullptr);

  DatabaseQueue(const DatabaseQueue&) = delete;
  DatabaseQueue& operator=(const DatabaseQueue&) = delete;
  // Closes the connection (waits for a running block).
  ~DatabaseQueue();

  // Runs the block with the connection.
  void inDatabase(const std::function<void(Database&)>& block);
  // Runs the block inside an exclusive transaction. The block sets `rollback` to true to roll
  // the transaction back; otherwise it is committed. Answers true when the transaction was
  // committed. When the transaction cannot begin the block does not run (false). When the
  // block throws, the transaction is rolled back and the exception passes on.
  bool inTransaction(const std::function<void(Database&, bool& rollback)>& block);
  // Closes the connection. Later blocks still run, but every operation fails with
  // SQLITE_MISUSE ("The database is closed").
  void close();

  const std::string& path() const { return path_; }

 private:
  DatabaseQueue(std::string path, std::shared_ptr<detail::Connection> connection);
  class Turn;

  const std::string path_;
  Database database_;

  // Guards the ticket counters; `turns_` wakes waiters.
  std::mutex mutex_;
  std::condition_variable turns_;
  uint64_t nextTicket_ = 0;  // guarded by mutex_
  uint64_t serving_ = 0;     // guarded by mutex_
  std::thread::id owner_;    // guarded by mutex_: thread running a block, or none
};

}  // namespace platform
