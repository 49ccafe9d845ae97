/*
 * Opens connections and serialises every use of one through a ticket queue. Each entry point takes
 * a `Turn`, which draws the next ticket and waits until `serving_` reaches it, so blocks run in
 * arrival order on the caller's thread. `owner_` records the running thread, so a nested call from
 * inside a block is detected instead of waiting forever.
 */
#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

#include "platform/foundation/FileSteps.h"
#include "platform/foundation/Log.h"
#include "platform/services/Database.h"
#include "platform/services/DatabaseConnection.h"
#include "platform/services/DatabaseHeapBound.h"

namespace platform {

namespace {

bool validFlags(int flags) {
  const bool readOnly = (flags & kOpenReadOnly) != 0;
  const bool readWrite = (flags & kOpenReadWrite) != 0;
  const bool create = (flags & kOpenCreate) != 0;
  const int known = kOpenReadOnly | kOpenReadWrite | kOpenCreate;
  // Unknown bits fail first; then exactly one access mode is required: flags 6 (read-write with
  // create) pass, while 3 (both modes) and 5 (read-only with create) fail.
  if ((flags & ~known) != 0) return false;
  if (readOnly == readWrite) return false;
  return !create || readWrite;
}

NSError makeError(int code, std::string message) {
  NSError error;
  error.domain = kDatabaseErrorDomain;
  error.code = code;
  error.localizedDescription = std::move(message);
  return error;
}

}  // namespace

// Holds the queue for one block: waits for this thread's ticket, records the owner, and on
// leaving (also by an exception) hands the queue to the next ticket.
class DatabaseQueue::Turn final {
 public:
  explicit Turn(DatabaseQueue& queue) : queue_(queue) {
    std::unique_lock lock(queue_.mutex_);
    if (queue_.owner_ == std::this_thread::get_id()) {
      // The mutex is released before logging. No ticket was drawn, and a throwing constructor runs
      // no destructor, so `serving_` stays as it was.
      lock.unlock();
      const std::string message = "DatabaseQueue re-entered from inside its own block: " +
                                  std::filesystem::path(queue_.path_).filename().string();
      log(message);
      throw std::logic_error(message);
    }
    const uint64_t ticket = queue_.nextTicket_++;
    queue_.turns_.wait(lock, [&] { return queue_.serving_ == ticket; });
    queue_.owner_ = std::this_thread::get_id();
  }
  ~Turn() {
    {
      std::lock_guard lock(queue_.mutex_);
      queue_.owner_ = std::thread::id();
      ++queue_.serving_;
    }
    // All waiters are woken because each one waits for its own ticket; only the one equal to
    // `serving_` goes on.
    queue_.turns_.notify_all();
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  DatabaseQueue& queue_;
};

std::shared_ptr<DatabaseQueue> DatabaseQueue::open(const std::string& path, int flags,
                                                   NSError* error) {
  if (!validFlags(flags)) {
    if (error != nullptr) *error = makeError(SQLITE_MISUSE, "Invalid open flags");
    return nullptr;
  }
  // `kOpenReadWrite` has SQLite's value, so this tests the same bit.
  if ((flags & SQLITE_OPEN_READWRITE) != 0) fileStep("open", path);
  prepareDatabaseEngine();  // before the engine's first use
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open may still give a handle whose message is more specific than the generic text
    // for the code; `sqlite3_close_v2` then releases it and does nothing for nullptr.
    if (error != nullptr) {
      *error = makeError(rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    sqlite3_close_v2(db);
    return nullptr;
  }
  // Errors carry primary result codes, not extended ones.
  sqlite3_extended_result_codes(db, 0);
  auto connection = std::make_shared<detail::Connection>();
  connection->db = db;
  connection->fileName = std::filesystem::path(path).filename().string();
  connection->clearError();
  return std::shared_ptr<DatabaseQueue>(new DatabaseQueue(path, std::move(connection)));
}

DatabaseQueue::DatabaseQueue(std::string path, std::shared_ptr<detail::Connection> connection)
    : path_(std::move(path)), database_(std::move(connection)) {}

DatabaseQueue::~DatabaseQueue() {
  // Waits for any running block before the connection closes.
  Turn turn(*this);
  database_.closeConnection();
}

void DatabaseQueue::inDatabase(const std::function<void(Database&)>& block) {
  Turn turn(*this);
  block(database_);
}

bool DatabaseQueue::inTransaction(const std::function<void(Database&, bool& rollback)>& block) {
  Turn turn(*this);
  if (!database_.beginTransaction()) return false;
  bool rollback = false;
  try {
    block(database_, rollback);
  } catch (...) {
    // Rolls back only if the block left the transaction open, then rethrows the block's exception.
    if (database_.isInTransaction()) database_.rollback();
    throw;
  }
  if (!database_.isInTransaction()) {
    // The block ended the transaction itself; nothing is left to commit.
    return false;
  }
  if (rollback) {
    database_.rollback();
    return false;
  }
  fileStep("commit", path_);
  if (database_.commit()) return true;
  // Copied before the rollback, which resets the connection's error.
  const NSError failure = database_.lastError();
  if (database_.isInTransaction()) database_.rollback();
  // Keep the commit's error for the caller, not the rollback's outcome.
  database_.connection_->recordError(static_cast<int>(failure.code), failure.localizedDescription);
  return false;
}

void DatabaseQueue::close() {
  Turn turn(*this);
  database_.closeConnection();
}

}  // namespace platform
