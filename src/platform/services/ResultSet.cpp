/*
 * Reads the rows of one prepared SQLite statement borrowed from a shared connection. The
 * constructor caches the column names; next() steps the statement and counts each row. When the
 * statement finishes, fails, or finds its database closed, next() hands it back to the connection
 * through close(), marking it not for reuse if it failed. The typed getters read the current row
 * only while readable() holds and otherwise return 0, nothing or empty. The by-name getters
 * resolve the name case-insensitively first. A moved-from result set keeps no statement, so its
 * destructor returns nothing.
 */
#include <utility>

#include "platform/foundation/AsciiCase.h"
#include "platform/foundation/Log.h"
#include "platform/services/Database.h"
#include "platform/services/DatabaseConnection.h"
#include "platform/services/EngineTally.h"

namespace platform {

ResultSet::ResultSet(std::shared_ptr<detail::Connection> connection, sqlite3_stmt* statement)
    : connection_(std::move(connection)), statement_(statement) {
  // The names are copied so that columnCount, columnIndex and columnName keep working after
  // close(); a null name is stored as an empty string.
  const int count = sqlite3_column_count(statement_);
  names_.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(statement_, i);
    names_.emplace_back(name != nullptr ? name : "");
  }
}

ResultSet::ResultSet(ResultSet&& other) noexcept
    : connection_(std::move(other.connection_)),
      statement_(std::exchange(other.statement_, nullptr)),
      names_(std::move(other.names_)),
      onRow_(std::exchange(other.onRow_, false)),
      failed_(other.failed_) {}

ResultSet& ResultSet::operator=(ResultSet&& other) noexcept {
  if (this != &other) {
    // The statement this object already holds goes back to its connection before it is
    // overwritten; otherwise it would never be returned.
    close();
    connection_ = std::move(other.connection_);
    statement_ = std::exchange(other.statement_, nullptr);
    names_ = std::move(other.names_);
    onRow_ = std::exchange(other.onRow_, false);
    failed_ = other.failed_;
  }
  return *this;
}

ResultSet::~ResultSet() {
  close();
}

void ResultSet::close() {
  // A statement that failed is not run again; any other goes back to its connection.
  if (statement_ != nullptr) connection_->returnStatement(statement_, !failed_);
  // Nulling the statement makes close() idempotent: the destructor after an earlier close()
  // returns nothing twice.
  statement_ = nullptr;
  onRow_ = false;
}

bool ResultSet::next() {
  // Cleared first, so any false return leaves no column readable.
  onRow_ = false;
  if (statement_ == nullptr) return false;
  if (connection_->db == nullptr) {
    // The queue was closed under this result set.
    connection_->recordError(SQLITE_MISUSE, "The database is closed");
    failed_ = true;
    close();
    return false;
  }
  const int rc = sqlite3_step(statement_);
  connection_->recordResult(rc);
  if (rc == SQLITE_ROW) {
    detail::tallyRow();
    onRow_ = true;
    return true;
  }
  // Any code other than SQLITE_DONE counts as failure (SQLITE_BUSY, say), so close() tells the
  // connection not to reuse the statement.
  failed_ = rc != SQLITE_DONE;
  // The statement is spent; finalising it now releases its read lock.
  close();
  return false;
}

int ResultSet::columnCount() const {
  return static_cast<int>(names_.size());
}

int ResultSet::columnIndex(std::string_view name) const {
  // Linear, and the first match wins: with two columns both named "id", the lower index is
  // returned.
  for (size_t i = 0; i < names_.size(); ++i) {
    if (equalsIgnoringCase(names_[i], name)) return static_cast<int>(i);
  }
  return -1;
}

std::string ResultSet::columnName(int index) const {
  if (index < 0 || index >= columnCount()) return {};
  return names_[static_cast<size_t>(index)];
}

bool ResultSet::readable(int index) const {
  return onRow_ && statement_ != nullptr && index >= 0 && index < columnCount();
}

int ResultSet::indexForName(std::string_view name) const {
  const int index = columnIndex(name);
  // The -1 is passed on to the typed getter, where readable() rejects it, giving 0, nullopt or an
  // empty vector.
  if (index < 0) log("ResultSet: no column named " + debugForm(name));
  return index;
}

bool ResultSet::columnIsNull(int index) const {
  return !readable(index) || sqlite3_column_type(statement_, index) == SQLITE_NULL;
}

int64_t ResultSet::longLongIntForColumn(int index) const {
  return readable(index) ? sqlite3_column_int64(statement_, index) : 0;
}

int ResultSet::intForColumn(int index) const {
  return readable(index) ? sqlite3_column_int(statement_, index) : 0;
}

double ResultSet::doubleForColumn(int index) const {
  return readable(index) ? sqlite3_column_double(statement_, index) : 0.0;
}

std::optional<std::string> ResultSet::stringForColumn(int index) const {
  if (columnIsNull(index)) return std::nullopt;
  // The text is fetched before its byte count, so the count is that of the converted text.
  const auto* text = sqlite3_column_text(statement_, index);
  const int size = sqlite3_column_bytes(statement_, index);
  // A null pointer from a column that is not NULL gives an empty string, not nothing.
  if (text == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size));
}

std::vector<uint8_t> ResultSet::dataForColumn(int index) const {
  if (columnIsNull(index)) return {};
  const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement_, index));
  const int size = sqlite3_column_bytes(statement_, index);
  // An empty blob also gives an empty vector, the same as NULL; columnIsNull tells them apart.
  if (bytes == nullptr || size <= 0) return {};
  return std::vector<uint8_t>(bytes, bytes + size);
}

bool ResultSet::columnIsNull(std::string_view name) const {
  return columnIsNull(indexForName(name));
}

int64_t ResultSet::longLongIntForColumn(std::string_view name) const {
  return longLongIntForColumn(indexForName(name));
}

int ResultSet::intForColumn(std::string_view name) const {
  return intForColumn(indexForName(name));
}

double ResultSet::doubleForColumn(std::string_view name) const {
  return doubleForColumn(indexForName(name));
}

std::optional<std::string> ResultSet::stringForColumn(std::string_view name) const {
  return stringForColumn(indexForName(name));
}

std::vector<uint8_t> ResultSet::dataForColumn(std::string_view name) const {
  return dataForColumn(indexForName(name));
}

}  // namespace platform
