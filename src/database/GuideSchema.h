// What of a guide the app reads: the tables with the columns it reads from each.
//
// A patch may change rows and add what it likes, but a result that lacks any of these (present
// before it) would leave screens without their data: it is refused whole. And every object of a
// guide under one of these names, optional ones included, must be a real table: a view or a
// virtual table would run its own query at each read (a cross join of a table the patch filled
// later, every launch), and an index or trigger of that name is no table the app can read either.
// A patch whose result holds one is refused, and a guide that holds one is not used.
// Thread contract: pure functions over a connection the caller holds (inside its queue's block).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

namespace platform {
class Database;
}

namespace guide_schema {

// Table names with their column names, lower case.
using Schema = std::map<std::string, std::set<std::string>>;

// Every table and column the app reads (a guide may lack the optional ones).
const Schema& readSchema();

// What of `readSchema()` the main schema of the connection's database holds, as real tables.
Schema schemaOf(platform::Database& db);

// Why an object of the connection's main schema under a name of `readSchema()` is not a real
// table ("offers is a view, not a table"), for the first such object; nothing when there is none.
// Names compare without regard to ASCII case, as the engine's do. Reads the schema's table of
// objects once.
std::optional<std::string> firstNotATable(platform::Database& db);

// The first table ("menu") or column ("menu.description") of `before` that `after` lacks; nothing
// when `after` keeps all of it.
std::optional<std::string> firstMissing(const Schema& before, const Schema& after);

}  // namespace guide_schema
