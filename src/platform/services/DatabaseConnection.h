// The state one connection shares between its `Database` and the result sets it made.
//
// Private to the database wrapper (Database.cpp, ResultSet.cpp, DatabaseQueue.cpp).
// Thread contract: used only inside a block of the connection's queue.
#pragma once

#include <sqlite3.h>

#include <string>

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

  // Records the handle's current error (or clears it for SQLITE_OK/ROW/DONE).
  void recordResult(int rc);
  void recordError(int rc, std::string message);
  void clearError();
};

}  // namespace platform::detail
