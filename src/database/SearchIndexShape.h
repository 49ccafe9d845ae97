// The shape of the side index's file as a build makes it: the statements that make its tables,
// and whether a file found under its names is of that shape.
//
// A file in Caches under the index's names ("fts.db", what a build leaves beside it) may hold
// anything: another version's index, one cut short, a plain table or a view in place of the
// search table, another tokenizer, triggers. Such a file is outside input: its schema is
// compared, object by object and statement by statement, with the one a build makes (made for
// the comparison in a database in memory, so that it is the engine's own text), before any of
// its tables is read.
// Thread contract: pure functions over a connection the caller holds (inside its queue's block).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {
class Database;
}

namespace search_index_shape {

// The tables of an index: "extras" (its version row) and the search table "fts".
inline constexpr const char* kCreateTables =
    "DROP TABLE IF EXISTS extras; DROP TABLE IF EXISTS fts; "
    "CREATE TABLE extras(key TEXT, val TEXT); "
    "CREATE VIRTUAL TABLE IF NOT EXISTS fts USING fts4(terms, tokenize=unicode61, "
    "prefix=\"1,2,3\", content=\"\")";

// The table of a build under way beside them: the places whose names cost more than their
// share, set aside to be indexed last (their place in the guide: its rowid; what their name's
// terms are reckoned to cost; what the place with its name's suffixes is reckoned to cost; the
// bytes of its name and address). Dropped before the index is whole.
inline constexpr const char* kCreateBuildTable =
    "CREATE TABLE build_deferred(place INTEGER PRIMARY KEY, cost INTEGER NOT NULL, "
    "suffixed INTEGER NOT NULL, text INTEGER NOT NULL)";

// Why the schema of the connection's main database is not the one a build makes (with the
// build's own table while `building`), for the first difference found: "no table fts", "an
// object build_x the index does not make", "fts is not made as the index makes it"; nothing
// when it is the same. Reads the schema's table only (at most one row more than a build makes).
std::optional<std::string> firstFault(platform::Database& db, bool building);

// The rows the search table was given (its own count of them), once the schema is known to be
// the index's; nothing when it cannot be read.
std::optional<int64_t> rowsIndexed(platform::Database& db);

}  // namespace search_index_shape
