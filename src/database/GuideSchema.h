// What of a guide the app reads: the tables with the columns it reads from each.
//
// A patch may change rows and add what it likes, but a result that lacks any of these (present
// before it) would leave screens without their data: it is refused whole.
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

// The first table ("menu") or column ("menu.description") of `before` that `after` lacks; nothing
// when `after` keeps all of it.
std::optional<std::string> firstMissing(const Schema& before, const Schema& after);

}  // namespace guide_schema
