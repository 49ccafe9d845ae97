// The state one connection shares between its `Database` and the result sets it made.
//
// Private to the database wrapper (Database.cpp, ResultSet.cpp, DatabaseQueue.cpp).
// Thread contract: used only inside a block of the connection's queue.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/services/Database.h"

namespace platform::detail {

struct Connection {
  ~Connection();

  // Owned; closed with sqlite3_close_v2 so that statements still alive keep it usable until
  // they are finalised. nullptr once closed.
  sqlite3* db = nullptr;
  std::string fileName;  // the base name, for messages
  int errorCode = 0;
  std::string errorMessage;
  Database::Authorizer authorizer;

  // Prepared statements kept by their text, reset and without bindings, to run again without
  // being prepared again; least recently used first, at most kCachedStatements. A statement is
  // taken out while it runs, so a text run again inside its own loop gets one of its own. None
  // is kept while an authorizer is set (each statement is then checked as it is prepared); the
  // cache is emptied when the connection is keyed, gets an authorizer or closes.
  static constexpr size_t kCachedStatements = 32;
  std::vector<std::pair<std::string, sqlite3_stmt*>> cachedStatements;

  // Records the handle's current error (or clears it for SQLITE_OK/ROW/DONE).
  void recordResult(int rc);
  void recordError(int rc, std::string message);
  void clearError();

  // The kept statement of exactly this text, taken out of the cache; nullptr when there is none.
  sqlite3_stmt* takeCachedStatement(std::string_view sql);
  // A statement its user is done with: kept for its text when `reusable` (it ran to its end or
  // was left early) and the connection may keep it, else finalised.
  void returnStatement(sqlite3_stmt* statement, bool reusable);
  void finalizeCachedStatements();
};

}  // namespace platform::detail
