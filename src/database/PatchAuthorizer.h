// What a patch's statements may do, as an authorizer of the engine.
//
// Patch statements come from outside: they may change the guide's rows, make and drop its
// tables, indexes and views, add columns to its tables, and read its tables while doing so;
// nothing else. They never reach other files (ATTACH), change the connection (PRAGMA), end or
// split the transaction they run in, make virtual tables or triggers, recurse, or call a
// function beyond the plain built-in ones of `kPatchFunctions`. Renaming a table is refused too
// (the engine renames through functions outside that list).
// Thread contract: pure functions; any thread.
#pragma once

#include <string_view>

// The plain built-in functions a patch may call. Others (loading code, the full-text tokenizer's
// pointer, blobs of any size, formatting of any width, the engine's own settings) are refused.
inline constexpr std::string_view kPatchFunctions[] = {
    "abs",     "avg",      "changes",  "char",      "coalesce",
    "count",   "date",     "datetime", "glob",      "group_concat",
    "hex",     "ifnull",   "instr",    "julianday", "last_insert_rowid",
    "length",  "like",     "likely",   "lower",     "ltrim",
    "max",     "min",      "nullif",   "quote",     "replace",
    "round",   "rtrim",    "strftime", "substr",    "substring",
    "sum",     "time",     "total",    "trim",      "typeof",
    "unicode", "unlikely", "upper",
};

// The engine's authorizer callback for patch statements: SQLITE_OK or SQLITE_DENY.
int patchAuthorizer(int action, const char* arg1, const char* arg2, const char* database,
                    const char* trigger);
