/*
 * Wraps one SQLite connection that Database shares with its result sets through a Connection
 * object. Every statement goes through prepare, which takes a statement kept from an earlier run
 * of the same text or compiles a new one. It refuses text holding a second statement or the wrong
 * number of arguments, then binds the arguments. executeUpdate steps to the end and gives the
 * statement back to the cache only when it finished. Each call leaves its outcome in the
 * connection's error code and message for lastError. Setting a key or authorizer, or closing,
 * finalizes the cache.
 */
#include "platform/services/Database.h"

#include <cctype>
#include <iterator>

#include "platform/foundation/AsciiCase.h"
#include "platform/services/DatabaseConnection.h"
#include "platform/services/EngineTally.h"

namespace platform {

namespace detail {

// The cached statements are finalized before the handle closes, so sqlite3_close_v2 has none left
// to wait on.
Connection::~Connection() {
  finalizeCachedStatements();
  if (db != nullptr) sqlite3_close_v2(db);
}

// Searches newest first and removes the entry it returns, so one statement never serves two
// callers at once. With an authorizer installed it returns none, so every statement is compiled,
// and thereby checked, afresh.
sqlite3_stmt* Connection::takeCachedStatement(std::string_view sql) {
  if (authorizer) return nullptr;
  for (auto it = cachedStatements.rbegin(); it != cachedStatements.rend(); ++it) {
    if (it->first == sql) {
      sqlite3_stmt* statement = it->second;
      // std::next(it).base() is the forward iterator of the same element the reverse iterator
      // points at.
      cachedStatements.erase(std::next(it).base());
      return statement;
    }
  }
  return nullptr;
}

// Finalizes a statement that did not finish, one of a closed connection, one under an authorizer,
// or one without text. Otherwise it resets the statement and clears its bindings so the next
// caller starts clean. A text already cached keeps its first statement and the duplicate is
// finalized. The list is oldest first: with a limit of 3 holding A, B, C, returning D finalizes A
// and leaves B, C, D.
void Connection::returnStatement(sqlite3_stmt* statement, bool reusable) {
  if (statement == nullptr) return;
  tallyStatement(statement);
  const char* text = sqlite3_sql(statement);
  if (!reusable || db == nullptr || authorizer || text == nullptr) {
    sqlite3_finalize(statement);
    return;
  }
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  for (const auto& [kept, keptStatement] : cachedStatements) {
    if (kept == text) {
      sqlite3_finalize(statement);
      return;
    }
  }
  if (cachedStatements.size() >= kCachedStatements) {
    sqlite3_finalize(cachedStatements.front().second);
    cachedStatements.erase(cachedStatements.begin());
  }
  cachedStatements.emplace_back(text, statement);
}

void Connection::finalizeCachedStatements() {
  for (const auto& [text, statement] : cachedStatements) sqlite3_finalize(statement);
  cachedStatements.clear();
}

// ROW and DONE count as success. Otherwise the message comes from the handle, or from the code
// alone once the handle is closed.
void Connection::recordResult(int rc) {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) {
    clearError();
  } else if (db != nullptr) {
    recordError(rc, sqlite3_errmsg(db));
  } else {
    recordError(rc, sqlite3_errstr(rc));
  }
}

void Connection::recordError(int rc, std::string message) {
  errorCode = rc;
  errorMessage = std::move(message);
}

void Connection::clearError() {
  errorCode = 0;
  errorMessage = "not an error";
}

}  // namespace detail

namespace {

constexpr const char* kClosedMessage = "The database is closed";

// True when the text after the first statement holds only semicolons and whitespace; a null tail
// counts as nothing left.
bool onlySeparators(const char* tail) {
  for (; tail != nullptr && *tail != '\0'; ++tail) {
    const auto c = static_cast<unsigned char>(*tail);
    if (c != ';' && std::isspace(c) == 0) return false;
  }
  return true;
}

// Binds by the variant's alternative. Text and blobs are bound SQLITE_TRANSIENT, so SQLite copies
// them and the caller's buffers need not outlive the call.
int bindValue(sqlite3_stmt* statement, int index, const SqlValue& value) {
  struct Binder {
    sqlite3_stmt* statement;
    int index;
    int operator()(std::nullptr_t) const { return sqlite3_bind_null(statement, index); }
    int operator()(int64_t v) const { return sqlite3_bind_int64(statement, index, v); }
    int operator()(double v) const { return sqlite3_bind_double(statement, index, v); }
    int operator()(const std::string& v) const {
      return sqlite3_bind_text64(statement, index, v.data(), v.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    }
    int operator()(const std::vector<uint8_t>& v) const {
      // An empty buffer is an empty blob, not NULL.
      if (v.empty()) return sqlite3_bind_zeroblob(statement, index, 0);
      return sqlite3_bind_blob64(statement, index, v.data(), v.size(), SQLITE_TRANSIENT);
    }
  };
  return std::visit(Binder{statement, index}, value);
}

// The C callback SQLite calls, with the Connection as context; with no authorizer set, every
// action is allowed.
int authorizerTrampoline(void* context, int action, const char* arg1, const char* arg2,
                         const char* database, const char* trigger) {
  auto* connection = static_cast<detail::Connection*>(context);
  if (!connection->authorizer) return SQLITE_OK;
  return connection->authorizer(action, arg1, arg2, database, trigger);
}

}  // namespace

Database::Database(std::shared_ptr<detail::Connection> connection)
    : connection_(std::move(connection)) {}

Database::~Database() = default;

bool Database::isOpen() const {
  return connection_->db != nullptr;
}

sqlite3* Database::handle() {
  return connection_->db;
}

// Runs any number of statements in one text, with no arguments and no cache. sqlite3_exec's own
// message is preferred over the handle's, and it is freed either way, since sqlite3_free accepts
// null.
bool Database::executeStatements(std::string_view sql) {
  if (!isOpen()) {
    connection_->recordError(SQLITE_MISUSE, kClosedMessage);
    return false;
  }
  // sqlite3_exec needs a terminated text.
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(connection_->db, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    connection_->recordError(rc, message != nullptr ? message : sqlite3_errmsg(connection_->db));
  } else {
    connection_->clearError();
  }
  sqlite3_free(message);
  return rc == SQLITE_OK;
}

// Returns a bound statement that the caller must give back or finalize, or null with the error
// recorded. Checking the tail makes "UPDATE t SET a=1; DELETE FROM t" fail instead of silently
// dropping the DELETE, while "UPDATE t SET a=1;  " passes.
sqlite3_stmt* Database::prepare(std::string_view sql, const std::vector<SqlValue>& args) {
  if (!isOpen()) {
    connection_->recordError(SQLITE_MISUSE, kClosedMessage);
    return nullptr;
  }
  // A statement kept from an earlier run of the same text was checked when it was prepared.
  sqlite3_stmt* statement = connection_->takeCachedStatement(sql);
  int rc = SQLITE_OK;
  if (statement == nullptr) {
    const char* tail = nullptr;
    rc = sqlite3_prepare_v2(connection_->db, sql.data(), static_cast<int>(sql.size()), &statement,
                            &tail);
    if (rc != SQLITE_OK) {
      connection_->recordResult(rc);
      sqlite3_finalize(statement);
      return nullptr;
    }
    // Text of only whitespace or comments compiles to no statement without an error.
    if (statement == nullptr) {
      connection_->recordError(SQLITE_MISUSE, "The text holds no statement");
      return nullptr;
    }
    const std::string_view rest =
        tail == nullptr ? std::string_view{} : sql.substr(static_cast<size_t>(tail - sql.data()));
    if (!onlySeparators(std::string(rest).c_str())) {
      sqlite3_finalize(statement);
      connection_->recordError(SQLITE_MISUSE, "The text holds more than one statement");
      return nullptr;
    }
  }
  // Arguments bind by position from 1. Text "?, ?" with three arguments fails with SQLITE_RANGE,
  // and the statement, even a cached one, is finalized.
  const int parameters = sqlite3_bind_parameter_count(statement);
  if (parameters != static_cast<int>(args.size())) {
    sqlite3_finalize(statement);
    connection_->recordError(SQLITE_RANGE, "The statement has " + std::to_string(parameters) +
                                               " parameters but " + std::to_string(args.size()) +
                                               " arguments were given");
    return nullptr;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    rc = bindValue(statement, static_cast<int>(i + 1), args[i]);
    if (rc != SQLITE_OK) {
      connection_->recordResult(rc);
      sqlite3_finalize(statement);
      return nullptr;
    }
  }
  connection_->clearError();
  return statement;
}

// The statement goes to the ResultSet together with the shared connection and is not given back to
// the cache here.
std::optional<ResultSet> Database::executeQuery(std::string_view sql, std::vector<SqlValue> args) {
  sqlite3_stmt* statement = prepare(sql, args);
  if (statement == nullptr) return std::nullopt;
  return ResultSet(connection_, statement);
}

bool Database::executeUpdate(std::string_view sql, std::vector<SqlValue> args) {
  sqlite3_stmt* statement = prepare(sql, args);
  if (statement == nullptr) return false;
  // Steps past any rows until the statement ends. Only SQLITE_DONE is success, and only then is
  // the statement kept for reuse.
  int rc = SQLITE_ROW;
  while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
  connection_->recordResult(rc);
  connection_->returnStatement(statement, rc == SQLITE_DONE);
  return rc == SQLITE_DONE;
}

// Code 0 means the last call succeeded, and the message is then "not an error".
NSError Database::lastError() const {
  NSError error;
  error.domain = kDatabaseErrorDomain;
  error.code = connection_->errorCode;
  error.localizedDescription = lastErrorMessage();
  return error;
}

std::string Database::lastErrorMessage() const {
  return connection_->errorCode == 0 ? "not an error" : connection_->errorMessage;
}

int Database::lastErrorCode() const {
  return connection_->errorCode;
}

// Compares names ignoring case over every table listed in sqlite_master; a failed query reads as
// no table.
bool Database::tableExists(std::string_view name) {
  auto rows = executeQuery("SELECT name FROM sqlite_master WHERE type = 'table'");
  if (!rows) return false;
  while (rows->next()) {
    const auto found = rows->stringForColumn(0);
    if (found && equalsIgnoringCase(*found, name)) return true;
  }
  return false;
}

// Doubles each inner double quote, so a name a"b becomes "a""b" and cannot end the identifier
// early.
std::string quotedIdentifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

bool Database::columnExists(std::string_view column, std::string_view table) {
  auto rows = executeQuery("PRAGMA table_info(" + quotedIdentifier(table) + ")");
  if (!rows) return false;
  const int nameIndex = rows->columnIndex("name");
  while (rows->next()) {
    const auto found = rows->stringForColumn(nameIndex);
    if (found && equalsIgnoringCase(*found, column)) return true;
  }
  return false;
}

// EXCLUSIVE takes the locks at once; the deferred form takes them only when first needed.
bool Database::beginTransaction() {
  return executeStatements("BEGIN EXCLUSIVE TRANSACTION");
}

bool Database::beginDeferredTransaction() {
  return executeStatements("BEGIN DEFERRED TRANSACTION");
}

bool Database::commit() {
  return executeStatements("COMMIT TRANSACTION");
}

bool Database::rollback() {
  return executeStatements("ROLLBACK TRANSACTION");
}

bool Database::isInTransaction() const {
  return isOpen() && sqlite3_get_autocommit(connection_->db) == 0;
}

// Drops the cached statements before the key is applied, so none compiled earlier is reused
// afterwards.
bool Database::setKey(std::string_view key) {
  if (!isOpen()) {
    connection_->recordError(SQLITE_MISUSE, kClosedMessage);
    return false;
  }
  connection_->finalizeCachedStatements();
  const int rc = sqlite3_key(connection_->db, key.data(), static_cast<int>(key.size()));
  connection_->recordResult(rc);
  return rc == SQLITE_OK;
}

void Database::setAuthorizer(Authorizer authorizer) {
  // Statements prepared before were not checked by the new authorizer.
  connection_->finalizeCachedStatements();
  connection_->authorizer = std::move(authorizer);
  // The callback is stored even on a closed database but is registered only with an open handle.
  if (!isOpen()) return;
  if (connection_->authorizer) {
    sqlite3_set_authorizer(connection_->db, authorizerTrampoline, connection_.get());
  } else {
    sqlite3_set_authorizer(connection_->db, nullptr, nullptr);
  }
}

// Does nothing on a closed database.
void Database::setBusyTimeout(int milliseconds) {
  if (isOpen()) sqlite3_busy_timeout(connection_->db, milliseconds);
}

int64_t Database::lastInsertRowId() const {
  return isOpen() ? sqlite3_last_insert_rowid(connection_->db) : 0;
}

int Database::changes() const {
  return isOpen() ? sqlite3_changes(connection_->db) : 0;
}

// Closing a closed database succeeds. The handle is cleared whatever sqlite3_close_v2 returns, so
// later calls see a closed database.
bool Database::closeConnection() {
  if (!isOpen()) return true;
  connection_->finalizeCachedStatements();
  const int rc = sqlite3_close_v2(connection_->db);
  connection_->db = nullptr;
  return rc == SQLITE_OK;
}

}  // namespace platform
