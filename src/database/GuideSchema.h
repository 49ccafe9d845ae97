// What of a guide the app reads: the tables with the columns it reads from each, and the shape
// its statements need of them.
//
// A patch may change rows and add what it likes, but a result that lacks any of these (present
// before it) would leave screens without their data: it is refused whole. And every object of a
// guide under one of these names, optional ones included, must be a table of the shape the app's
// statements read (a patch whose result holds another is refused, and a guide that holds one is
// not used):
// - a real table: a view or a virtual table would run its own query at each read (a cross join
//   of a table the patch filled later, every launch), and an index or trigger of that name is no
//   table the app can read either;
// - a table with rowid, reachable under one of the engine's names for it: the offers are read in
//   the order of their rows (`ORDER BY rowid`), which fails outright on a table without rowid
//   and leaves the offers tab empty, and a table whose statements read `rowid` has no column of
//   that name, which would stand in for the order of its rows;
// - no column the app reads as a number (the integer and real columns: identifiers, the flags,
//   positions, prices, coordinates) is of a text type (one whose declared type gives it text
//   affinity). The statements compare identifiers with the numbers the app binds, join tables on
//   them and test the flags in SQL, while the app reads the same columns as numbers itself; a
//   column of a text type turns every number written into it into a text, which the flags'
//   tests never match (a closed place counts as open) and which "05" or "5.0" keeps apart from
//   the place 5 the app reads. Any other type keeps numbers as numbers (a numeric one also turns
//   texts that read as numbers into them, one without a type or a blob keeps what is written):
//   a text that a patch writes into such a column is then a wrong value of its row, as a wrong
//   number would be, not a table the app cannot read.
// What the statements need beyond that holds for any table: they name the columns they read
// (never by position, so another order of columns or an added one changes nothing), read a NULL
// as the reader of each column says (0, or absent), compare texts only with fixed words and dates
// and order them only within a menu (a collation there orders its sections otherwise, as the
// guide may; the app orders names itself), and the engine has no generated columns.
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

// Why an object of the connection's main schema under a name of `readSchema()` is not a table
// of the shape the app's statements read, for the first such object: "offers is a view, not a
// table", "offers is a table without rowid", "offers has a column named rowid",
// "offers.restaurant_id is of a text type"; nothing when every one is. Names compare without
// regard to ASCII case, as the engine's do. Reads the schema's table of objects once and the
// columns of each table of those names.
std::optional<std::string> firstShapeFault(platform::Database& db);

// The first table ("menu") or column ("menu.description") of `before` that `after` lacks; nothing
// when `after` keeps all of it.
std::optional<std::string> firstMissing(const Schema& before, const Schema& after);

}  // namespace guide_schema
