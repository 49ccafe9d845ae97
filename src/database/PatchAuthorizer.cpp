/*
 * Decides, for each action the engine reports while preparing a patch statement, whether it may go
 * ahead. Reading rows, changing rows, and making or dropping tables, indexes and views are
 * allowed. A function call is allowed only when its name is in kPatchFunctions, ignoring ASCII
 * case. Every other action is denied.
 */
#include "database/PatchAuthorizer.h"

#include <sqlite3.h>

#include <cstring>

int patchAuthorizer(int action, const char*, const char* arg2, const char*, const char*) {
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_REINDEX:      // making an index fills it
    case SQLITE_ALTER_TABLE:  // adding a column; a rename needs functions refused below
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (arg2 == nullptr) return SQLITE_DENY;
      for (std::string_view allowed : kPatchFunctions) {
        // The length check comes first because sqlite3_strnicmp compares only the allowed name's
        // bytes, so on its own it would also accept any longer name that starts with an allowed
        // one.
        if (allowed.size() == std::strlen(arg2) &&
            sqlite3_strnicmp(allowed.data(), arg2, static_cast<int>(allowed.size())) == 0)
          return SQLITE_OK;
      }
      return SQLITE_DENY;
    default:
      return SQLITE_DENY;
  }
}
