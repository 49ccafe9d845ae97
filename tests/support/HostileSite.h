// Hostile update sites drawn from a seed, to find what the next round would otherwise find on a
// person's phone.
//
// A seed draws a phone's guide (a synthetic guide of some places, with or without its optional
// tables) and a few sites that its update server serves in turn, each followed by what a person
// does (a run of the app: commands of the device's command line), then a sane site. A site
// states a date in its update information (a later one, a past one, the one in use, one far in
// the future that a later site no longer states, or a text that is no update information) with
// the address of a whole guide (of that date or another one, of another shape, or none), and the
// archives of the patches from every date the phone may hold to that date: a patch drawn from a
// small grammar over the tables the app reads (texts made by aggregates over joins, up to the
// value bound; tables made again in other shapes: without rowid, other types, another order of
// columns, columns missing or added; views, indexes and triggers under the names the app reads;
// many rows; names of long words; a statement the app refuses; a version date other than the
// name's), or another entry, more entries, no archive at all or a file that is none. Only a
// "later" site may move the phone's guide on: every other one holds nothing that leads to its
// date, so the sane site's guide, of a date after every later one, is always newer than what the
// phone holds.
// The same plan serves the in-process runs (the app's update engine against a cpp-httplib server,
// tests/updates/HostileSites_test.cpp) and the runs of the program itself against
// `python3 -m http.server` (tests/e2e/HostileSites_test.cpp): `writeSite` lays a site out in a
// folder, the steps' scripts are the program's commands.
// Header-only: it needs the guide builder, which only the programs that use it link.
// Thread contract: values and free functions; any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "guide/GuideBuilder.h"
#include "platform/services/Database.h"
#include "platform/services/ZipArchive.h"
#include "support/ProgramCost.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace hostile_site {

// splitmix64: the same numbers for the same seed on every machine.
class Draw final {
 public:
  explicit Draw(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // A number from 0 to n − 1.
  uint64_t below(uint64_t n) { return n == 0 ? 0 : next() % n; }
  // A number from low to high.
  int64_t between(int64_t low, int64_t high) {
    return low + static_cast<int64_t>(below(static_cast<uint64_t>(high - low + 1)));
  }
  bool percent(int chance) { return below(100) < static_cast<uint64_t>(chance); }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(items.size())];
  }

 private:
  uint64_t state_;
};

// A column of a table as the guide builder makes it.
struct Column {
  std::string name;
  std::string type;
};
using Tables = std::map<std::string, std::vector<Column>>;

// The tables of the guides the builder makes for `description`, with their columns in order
// (read from the builder's own statements).
inline Tables builderTables(const guide::GuideDescription& description) {
  Tables tables;
  for (const std::string& statement : guide::guideSchema(description)) {
    const std::string prefix = "CREATE TABLE ";
    if (!statement.starts_with(prefix)) continue;
    const size_t open = statement.find('(');
    const size_t close = statement.rfind(')');
    std::vector<Column>& columns = tables[statement.substr(prefix.size(), open - prefix.size())];
    std::string body = statement.substr(open + 1, close - open - 1) + ",";
    size_t start = 0;
    for (size_t comma = body.find(','); comma != std::string::npos;
         start = comma + 1, comma = body.find(',', start)) {
      std::string part = body.substr(start, comma - start);
      part.erase(0, part.find_first_not_of(' '));
      const size_t space = part.find(' ');
      Column column{part.substr(0, space),
                    space == std::string::npos ? "" : part.substr(space + 1)};
      // The type as it reads without its constraints.
      for (const char* constraint : {" PRIMARY KEY", " NOT NULL"}) {
        if (const size_t at = column.type.find(constraint); at != std::string::npos)
          column.type.erase(at);
      }
      columns.push_back(std::move(column));
    }
  }
  return tables;
}

inline std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
  return out;
}

// A patch's statements with a few words on what they do.
struct Patch {
  std::vector<std::string> statements;
  std::string about;
};

// The statements that make `table` again as `definition` (a parenthesised list and what follows
// it) with the rows it had, in the columns `kept` (the rest are NULL or their default).
inline std::vector<std::string> remake(const std::string& table, const std::string& definition,
                                       const std::vector<std::string>& kept) {
  const std::string columns = joined(kept, ", ");
  return {"CREATE TABLE hs_rows AS SELECT * FROM " + table, "DROP TABLE " + table,
          "CREATE TABLE " + table + definition,
          "INSERT INTO " + table + "(" + columns + ") SELECT " + columns + " FROM hs_rows",
          "DROP TABLE hs_rows"};
}

// SQL for a text of `bytes` bytes that the statement makes itself (each hex doubles it).
inline std::string textOfBytes(int64_t bytes) {
  std::string text = "'ab'";
  for (int64_t length = 2; length < bytes; length *= 2) text = "hex(" + text + ")";
  return "substr(" + text + ", 1, " + std::to_string(bytes) + ")";
}

// The tables the app reads, in the builder's guides (optional ones only when there).
inline std::vector<std::string> readTables(const Tables& tables) {
  std::vector<std::string> names;
  for (const auto& [name, columns] : tables) names.push_back(name);
  return names;
}

inline bool isNumberColumn(const Column& column) {
  return column.type == "INTEGER" || column.type == "REAL";
}

// A table made again in another shape, with its rows (`taken`: mostly one the app takes).
inline Patch reshaped(Draw& draw, const Tables& tables, bool taken = false) {
  // Half of the time one of the tables whose statements do more than read them by id (joined,
  // ordered, read whole at launch).
  std::vector<std::string> busy;
  for (const char* name : {"offers", "restaurants", "restaurants_cuisines", "counties", "states",
                           "menu_entries", "app_campaigns"}) {
    if (tables.contains(name)) busy.push_back(name);
  }
  const std::string table = draw.percent(50) ? draw.pick(busy) : draw.pick(readTables(tables));
  std::vector<Column> columns = tables.at(table);
  std::vector<std::string> names;
  for (const Column& column : columns) names.push_back(column.name);
  const auto typed = [](const std::vector<Column>& list) {
    std::vector<std::string> parts;
    for (const Column& column : list)
      parts.push_back(column.type.empty() ? column.name : column.name + " " + column.type);
    return joined(parts, ", ");
  };
  static const std::vector<uint64_t> takenShapes = {2, 3, 5};
  switch (taken && draw.percent(70) ? draw.pick(takenShapes) : draw.below(7)) {
    case 0: {  // without rowid, keyed by its id or by all its columns
      const bool hasId = columns.front().name == "id";
      return {remake(table,
                     "(" + typed(columns) + ", PRIMARY KEY (" +
                         (hasId ? "id" : joined(names, ", ")) + ")) WITHOUT ROWID",
                     names),
              table + " without rowid"};
    }
    case 1: {  // a number column of a text type
      std::vector<size_t> numbers;
      for (size_t i = 0; i < columns.size(); ++i)
        if (isNumberColumn(columns[i])) numbers.push_back(i);
      if (numbers.empty()) break;
      const size_t at = draw.pick(numbers);
      columns[at].type = draw.pick(std::vector<std::string>{"TEXT", "VARCHAR(20)", "CLOB"});
      return {remake(table, "(" + typed(columns) + ")", names),
              table + "." + columns[at].name + " " + columns[at].type};
    }
    case 2: {  // no types at all
      for (Column& column : columns) column.type.clear();
      return {remake(table, "(" + typed(columns) + ")", names), table + " without types"};
    }
    case 3: {  // another order of columns
      std::vector<Column> shuffled = columns;
      for (size_t i = shuffled.size(); i > 1; --i)
        std::swap(shuffled[i - 1], shuffled[draw.below(i)]);
      return {remake(table, "(" + typed(shuffled) + ")", names), table + " in another order"};
    }
    case 4: {  // a column missing
      const size_t at = draw.below(columns.size());
      const std::string missing = columns[at].name;
      columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(at));
      names.erase(names.begin() + static_cast<std::ptrdiff_t>(at));
      return {remake(table, "(" + typed(columns) + ")", names), table + " without " + missing};
    }
    case 5: {  // columns added, one of a long default text
      const int64_t bytes = draw.between(1, 1 << 16);
      columns.push_back({"hs_added", "TEXT DEFAULT 'added'"});
      columns.push_back({"hs_long", ""});
      Patch patch{remake(table, "(" + typed(columns) + ")", names),
                  table + " with added columns of " + std::to_string(bytes) + " bytes"};
      patch.statements.push_back("UPDATE " + table + " SET hs_long = " + textOfBytes(bytes));
      return patch;
    }
    default: {  // a column named rowid
      columns.insert(columns.begin(), Column{"rowid", "INTEGER"});
      std::vector<std::string> kept = names;
      return {remake(table, "(" + typed(columns) + ")", kept),
              table + " with a column named rowid"};
    }
  }
  return {remake(table, "(" + typed(columns) + ")", names), table + " as it was"};
}

// An object that is not a table under a name the app reads.
inline Patch notATable(Draw& draw, const Tables& tables, bool offersTable) {
  if (!offersTable && draw.percent(60)) {
    switch (draw.below(3)) {
      case 0:
        return {{"CREATE VIEW offers AS SELECT id AS restaurant_id, name, name AS name_en, address "
                 "AS description, address AS description_en, id AS price, '2000-01-01' AS "
                 "valid_from, '2999-12-31' AS valid_to FROM restaurants"},
                "offers as a view"};
      case 1:
        return {{"CREATE INDEX offers ON restaurants(name)"}, "an index named offers"};
      default:
        return {{"CREATE TRIGGER offers AFTER UPDATE ON restaurants BEGIN SELECT 1; END"},
                "a trigger named offers"};
    }
  }
  const std::string table = draw.pick(readTables(tables));
  if (draw.percent(50)) {
    return {{"CREATE TABLE hs_rows AS SELECT * FROM " + table, "DROP TABLE " + table,
             "CREATE VIEW " + table + " AS SELECT * FROM hs_rows"},
            table + " as a view"};
  }
  return {{"CREATE INDEX " + table + " ON restaurants(name)"}, "an index named " + table};
}

// A text of about `bytes` bytes made by an aggregate over a join, written into a text column of
// `count` places (or of the first cuisine).
inline Patch aggregateText(Draw& draw, int places, int64_t bytes) {
  const std::string column = draw.pick(std::vector<std::string>{
      "name", "search_name", "address", "description", "phone", "horario_en", "cuisine"});
  // The ordinary descriptions are about 55 bytes: rows × rows × rows of them.
  const int64_t each = 55;
  const int64_t a = std::max(1, std::min(places, 200));
  int64_t b = std::max<int64_t>(1, bytes / (a * each));
  int64_t c = 1;
  if (b > places) {
    c = (b + places - 1) / places;
    b = places;
  }
  const std::string separator = draw.percent(50) ? "' '" : "''";
  std::string text = "(SELECT group_concat(x.t, " + separator +
                     ") FROM (SELECT description AS t FROM restaurants LIMIT " + std::to_string(a) +
                     ") x, (SELECT id FROM restaurants LIMIT " + std::to_string(b) +
                     ") y, (SELECT id FROM restaurants LIMIT " + std::to_string(c) + ") z)";
  if (draw.percent(30)) text = "replace(" + text + ", ' ', '')";
  const std::string about = "a text of about " + std::to_string(a * b * c * each) + " bytes";
  if (column == "cuisine") {
    return {{"UPDATE cuisines SET name = " + text + ", name_en = " + text +
             " WHERE id = (SELECT min(id) FROM cuisines)"},
            about + " as a cuisine's names"};
  }
  const int64_t count = draw.percent(70) ? 1 : draw.between(2, 4);
  return {
      {"UPDATE restaurants SET " + column + " = " + text +
       " WHERE id IN (SELECT id FROM restaurants ORDER BY id LIMIT " + std::to_string(count) + ")"},
      about + " as the " + column + " of " + std::to_string(count) + " place(s)"};
}

// Names of one long word drawn apart for every place (or words of a few letters).
inline Patch longWords(Draw& draw) {
  const int64_t letters = draw.pick(std::vector<int64_t>{6, 43, 64, 65, 200, 2000});
  // Hex of the place's own texts: a word of its own for each place.
  const std::string word =
      "substr(hex(hex(hex(hex(name || id || address)))), 1, " + std::to_string(letters) + ")";
  if (draw.percent(40)) {
    // Words of a few letters: a space wherever the hex has a zero.
    const std::string words = "replace(" + word + ", '0', ' ')";
    return {{"UPDATE restaurants SET name = " + words + ", search_name = lower(" + words + ")"},
            "names of words within " + std::to_string(letters) + " letters"};
  }
  return {{"UPDATE restaurants SET name = " + word + ", search_name = lower(" + word + ")"},
          "names of one word of " + std::to_string(letters) + " letters"};
}

// Many rows: places, links or offers.
inline Patch manyRows(Draw& draw, int places, bool offersTable) {
  const int64_t times = draw.pick(std::vector<int64_t>{2, 10, 50, 200});
  switch (draw.below(offersTable ? 3 : 2)) {
    case 0:
      return {{"INSERT INTO restaurants(id, county_id, name, search_name, address, price_rank_id, "
               "oof) SELECT 1000000 + a.id * 1000 + b.id, a.county_id, a.name || ' ' || b.id, "
               "a.search_name || ' ' || b.id, a.address, a.price_rank_id, a.oof FROM restaurants "
               "a, (SELECT id FROM restaurants LIMIT " +
               std::to_string(times) + ") b"},
              "places times " + std::to_string(times)};
    case 1:
      return {{"INSERT INTO restaurants_cuisines(restaurant_id, cuisine_id) SELECT a.id, b.id FROM "
               "restaurants a, cuisines b, (SELECT id FROM restaurants LIMIT " +
               std::to_string(times) + ") c"},
              "cuisine links of every place times " + std::to_string(times)};
    default:
      return {{"INSERT INTO offers(restaurant_id, name, name_en, description, description_en, "
               "price, valid_from, valid_to) SELECT a.id, a.name, a.name, a.address, a.address, "
               "b.id, '2017-01-01', '2999-12-31' FROM restaurants a, (SELECT id FROM restaurants "
               "LIMIT " +
               std::to_string(times) + ") b"},
              "offers of every place times " + std::to_string(times) + " (of " +
                  std::to_string(places) + " places)"};
  }
}

// One piece of a patch drawn from the grammar. `taken`: mostly a piece the app takes (a later
// site's, so that what the app takes is tried as often as what it refuses).
inline Patch patchPiece(Draw& draw, const Tables& tables, int places, bool offersTable,
                        bool taken = false) {
  static const std::vector<uint64_t> takenKinds = {0, 1, 1, 2, 4, 5, 7};
  const uint64_t kind = taken && draw.percent(70) ? draw.pick(takenKinds) : draw.below(8);
  switch (kind) {
    case 0:
      return {{"UPDATE restaurants SET name = 'Casa ' || id, search_name = 'casa ' || id WHERE id "
               "% 3 = 0"},
              "places renamed"};
    case 1: {
      // Mostly small texts; often one of megabytes, now and then one of tens of them (the
      // growth a patch may cause is 64 MB on a small guide), rarely one up to the value bound.
      const int size = static_cast<int>(draw.below(100));
      const int64_t bytes = size < 50   ? draw.between(1000, 64 << 10)
                            : size < 80 ? draw.between(64 << 10, 4 << 20)
                            : size < 97 ? draw.between(8 << 20, 60 << 20)
                                        : draw.between(200 << 20, 300 << 20);
      return aggregateText(draw, places, bytes);
    }
    case 2:
      return reshaped(draw, tables, taken);
    case 3:
      return notATable(draw, tables, offersTable);
    case 4:
      return manyRows(draw, places, offersTable);
    case 5:
      return longWords(draw);
    case 6:
      return {{draw.pick(std::vector<std::string>{
                  "SELECT load_extension('x')", "UPDATE restaurants SET name = randomblob(10)",
                  "PRAGMA writable_schema = 1", "UPDATE nowhere SET a = 1"})},
              "a statement the app refuses"};
    default:
      return {{"DELETE FROM restaurants_cuisines WHERE restaurant_id % 5 = 0",
               "UPDATE menu_entries SET price = price * 2"},
              "rows changed"};
  }
}

// What one site serves in place of an archive the app asks for.
enum class Archive { none, patch, otherEntry, moreEntries, notAZip, otherPassword };

// One site and what a person does with the app while it is up.
struct Step {
  std::string about;
  // The update information as the site serves it ("{BASE}" stands for the site's address).
  std::string info;
  std::string stated;  // the date it states; empty when it is no update information
  // Whether the site may move the phone's guide to `stated`: only a later date of the plan, with
  // a guide of that date or a patch to it.
  bool later = false;
  // The guide at the address: of `guideDate` (none: no file there), made with these statements
  // after its rows.
  std::optional<std::string> guideDate;
  std::vector<std::string> guideStatements;
  Archive archive = Archive::none;
  std::vector<std::string> patch;  // the patch's statements, the version date's included
  std::string entryTo;             // otherEntry, moreEntries: the TO date of the other entry
  // The runs of the app while this site is up, each a script of commands (a run starts the app,
  // which checks for a newer guide as it launches).
  std::vector<std::string> runs;
};

struct Plan {
  uint64_t seed = 0;
  int places = 0;
  bool offersTable = true;
  bool promotionsTable = true;
  std::string firstDate = "20170301";
  std::vector<Step> steps;
  std::string saneDate = "20200101";

  // The phone's first guide.
  guide::GuideDescription firstGuide() const {
    guide::GuideDescription d =
        guide::syntheticDescription({.places = places, .seed = seed, .versionDate = firstDate});
    d.hasOffersTable = offersTable;
    d.hasPromotionsTable = promotionsTable;
    if (!offersTable) d.offers.clear();
    if (!promotionsTable) d.restaurants_promoted.clear();
    return d;
  }

  // What each site serves, in full: its update information, the statements of its guide and of
  // its patch.
  std::string details() const {
    std::string out;
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      out += "  site " + std::to_string(i + 1) + " states " + step.info.substr(0, 80) + "\n";
      for (const std::string& statement : step.guideStatements)
        out += "    guide: " + statement + "\n";
      for (const std::string& statement : step.patch) out += "    patch: " + statement + "\n";
    }
    return out;
  }

  // What the seed drew, one line a site.
  std::string describe() const {
    std::string out = "seed " + std::to_string(seed) + ": a guide of " + std::to_string(places) +
                      " places" + (offersTable ? "" : ", no offers table") +
                      (promotionsTable ? "" : ", no promotions table") + "\n";
    for (size_t i = 0; i < steps.size(); ++i)
      out += "  site " + std::to_string(i + 1) + ": " + steps[i].about + "\n";
    return out;
  }
};

// The commands of a person's update: the information screen's Update (refused, and nothing
// done, when the screen offers none).
inline constexpr const char* kUpdate = "tap [menu]\ntap Information\ntap Update\n";
// Six hours later the phone finds its network again: the app's own check.
inline constexpr const char* kAppCheck = "wait 21700\nnetwork off\nnetwork on\n";

inline std::string laterDate(size_t index) {
  static const std::vector<std::string> dates = {"20170315", "20170401", "20170415", "20170501",
                                                 "20170515"};
  return dates[std::min(index, dates.size() - 1)];
}

inline Plan makePlan(uint64_t seed) {
  Draw draw(seed);
  Plan plan;
  plan.seed = seed;
  plan.places = static_cast<int>(draw.pick(std::vector<int64_t>{12, 40, 60, 120, 200, 200, 1000}));
  plan.offersTable = !draw.percent(20);
  plan.promotionsTable = !draw.percent(20);
  const Tables tables = builderTables(plan.firstGuide());
  size_t laterSites = 0;
  const int sites = static_cast<int>(draw.between(1, 3));
  for (int i = 0; i < sites; ++i) {
    Step step;
    const int kind = static_cast<int>(draw.below(10));
    if (kind < 5) {
      step.later = true;
      step.stated = laterDate(laterSites++);
      step.about = "a later guide " + step.stated;
    } else if (kind < 7) {
      step.stated = draw.pick(std::vector<std::string>{"99991231", "29991231", "20991231"});
      step.about = "a far date " + step.stated + " (not stated later)";
    } else if (kind < 8) {
      step.stated = draw.pick(std::vector<std::string>{"20160101", plan.firstDate});
      step.about = "a past date " + step.stated;
    } else {
      step.about = "no update information";
    }
    // The update information.
    const std::string address =
        "{BASE}/ios/zarbuto-" + (step.stated.empty() ? "x" : step.stated) + ".db";
    if (step.stated.empty()) {
      step.info = draw.pick(std::vector<std::string>{
          "20170315", "20170315|" + address + "|x", "20170315|not an address",
          "20170315|ftp://h/x.db", std::string(5000, '9') + "|" + address, "<html>404</html>"});
    } else {
      step.info = step.stated + "|" + address + (draw.percent(50) ? "\n" : "");
    }
    // The whole guide at the address: of the date stated, for a later site, else of another one.
    if (!step.stated.empty() && !draw.percent(20)) {
      if (step.later && draw.percent(70)) {
        step.guideDate = step.stated;
      } else {
        step.guideDate =
            draw.pick(std::vector<std::string>{plan.firstDate, "20170310", "99991230"});
      }
      if (draw.percent(40)) {
        const Patch shape = patchPiece(draw, tables, plan.places, plan.offersTable, step.later);
        step.guideStatements = shape.statements;
        step.about += "; guide " + *step.guideDate + " with " + shape.about;
      } else {
        step.about += "; guide " + *step.guideDate;
      }
    } else {
      step.about += "; no guide at the address";
    }
    // The archive the app asks for.
    if (!step.stated.empty()) {
      const int archive = static_cast<int>(draw.below(10));
      step.archive =
          archive < 6   ? Archive::patch
          : archive < 7 ? Archive::otherEntry
          : archive < 8 ? Archive::moreEntries
          : archive < 9 ? Archive::none
                        : draw.pick(std::vector<Archive>{Archive::notAZip, Archive::otherPassword});
      std::vector<std::string> abouts;
      const int pieces = static_cast<int>(draw.between(1, 3));
      for (int p = 0; p < pieces; ++p) {
        Patch piece = patchPiece(draw, tables, plan.places, plan.offersTable, step.later);
        step.patch.insert(step.patch.end(), piece.statements.begin(), piece.statements.end());
        abouts.push_back(piece.about);
      }
      // A later site's patch leads to its date; any other's to another one.
      std::string to = step.stated;
      if (!step.later || draw.percent(10))
        to = draw.pick(std::vector<std::string>{plan.firstDate, "20170310", "99991230"});
      step.patch.push_back("UPDATE extras SET val = '" + to + "' WHERE key = 'version_date'");
      step.entryTo = draw.pick(std::vector<std::string>{"20170310", "99991231", "20170316"});
      const char* kinds[] = {"none",         "patch",     "other entry",
                             "more entries", "not a zip", "other password"};
      step.about += "; archive: " + std::string(kinds[static_cast<int>(step.archive)]);
      if (step.archive == Archive::patch || step.archive == Archive::moreEntries)
        step.about += " (" + joined(abouts, ", ") + ", to " + to + ")";
    }
    // What the person does.
    step.runs.push_back(std::string(draw.percent(30) ? kAppCheck : "") + kUpdate);
    if (draw.percent(50)) step.runs.push_back("tap Places\n");
    plan.steps.push_back(std::move(step));
  }
  return plan;
}

// The sane site: the update information states the sane date, and its guide is there.
inline Step saneStep(const Plan& plan) {
  Step step;
  step.about = "the sane guide " + plan.saneDate;
  step.stated = plan.saneDate;
  step.later = true;
  step.info = plan.saneDate + "|{BASE}/ios/zarbuto-" + plan.saneDate + ".db\n";
  step.guideDate = plan.saneDate;
  return step;
}

// The guide of `date` that a step serves, built once into `cache` (a folder).
inline std::string servedGuide(const Plan& plan, const std::string& date,
                               const std::vector<std::string>& statements, const std::string& cache,
                               const std::string& key, std::string* error) {
  const std::string path = cache + "/guide-" + date + "-" +
                           std::to_string(std::hash<std::string>{}(joined(statements, ";"))) +
                           ".db";
  if (std::filesystem::exists(path)) return path;
  guide::GuideDescription d = plan.firstGuide();
  d.setVersionDate(date);
  d.extraStatements = statements;
  const std::string part = path + ".part";
  if (!guide::buildGuide(d, part, key, error)) {
    std::filesystem::remove(part);
    return {};
  }
  std::filesystem::rename(part, path);
  return path;
}

// Lays out the step's site in `folder` (what was there goes): "ios/last.txt", the guide at the
// address and the archives from each of `fromDates` to the date stated. `cache` keeps the files
// made; `password` is the archive password. False, and why, when a file cannot be made (a guide
// whose statements fail to build is served as no guide).
inline bool writeSite(const Plan& plan, const Step& step, const std::vector<std::string>& fromDates,
                      const std::string& folder, const std::string& baseURL,
                      const std::string& cache, const std::string& key, const std::string& password,
                      std::string* error) {
  namespace fs = std::filesystem;
  fs::remove_all(folder + "/ios");
  fs::create_directories(folder + "/ios/u2");
  std::string info = step.info;
  for (size_t at = info.find("{BASE}"); at != std::string::npos; at = info.find("{BASE}"))
    info.replace(at, 6, baseURL);
  std::ofstream(folder + "/ios/last.txt", std::ios::binary) << info;
  if (step.guideDate) {
    std::string ignored;
    const std::string guide =
        servedGuide(plan, *step.guideDate, step.guideStatements, cache, key, &ignored);
    if (!guide.empty()) fs::copy_file(guide, folder + "/ios/zarbuto-" + step.stated + ".db");
  }
  if (step.stated.empty() || step.archive == Archive::none) return true;
  for (const std::string& from : fromDates) {
    if (from >= step.stated) continue;
    const std::string zip = folder + "/ios/u2/" + guide::patchArchiveName(from, step.stated);
    if (step.archive == Archive::notAZip) {
      std::ofstream(zip, std::ios::binary) << "PK\x03\x04 not an archive at all";
      continue;
    }
    const std::string name = guide::patchFileName(from, step.stated);
    const std::string patchPath = cache + "/" + name;
    fs::remove(patchPath);
    if (!guide::buildPatch(step.patch, patchPath, error)) return false;
    std::vector<platform::ZipNewEntry> entries;
    if (step.archive == Archive::otherEntry || step.archive == Archive::moreEntries)
      entries.push_back({guide::patchFileName(from, step.entryTo), patchPath, std::nullopt});
    if (step.archive != Archive::otherEntry) entries.push_back({name, patchPath, std::nullopt});
    platform::NSError zipError;
    if (!platform::ZipArchive::createArchive(
            zip, entries, step.archive == Archive::otherPassword ? "not-the-password" : password,
            &zipError)) {
      if (error) *error = "cannot make " + zip + ": " + zipError.localizedDescription;
      return false;
    }
  }
  return true;
}

// The bounds a launch keeps, beside a launch of the same places with real texts.
struct LaunchWork {
  int status = -1;            // the program's exit status
  int64_t places = 0;         // the places of the guide
  uint64_t bytesRead = 0;     // read while the app launched and loaded its places
  uint64_t peakBytes = 0;     // the most memory the program held
  uint64_t rows = 0;          // rows of the tables a launch reads whole
  uint64_t indexBytes = 0;    // the side index made
  uint64_t indexedBytes = 0;  // the text it indexes (names and addresses)
  uint64_t steps = 0;         // the engine's steps for the app's statements
  uint64_t engineRows = 0;    // the rows the engine yielded to the app
  // Rows of the other tables the app reads whole or scans (extras, campaigns and their pictures,
  // the lookup tables).
  uint64_t otherRows = 0;
  std::string lastScreen;  // what the run showed last (cut to 1500 bytes)
  bool onACard = false;    // whether that was a card (a place's long name may push it past the cut)
};

// The launch screen of a run's output: what came before the first command.
inline std::string launchScreen(const std::string& out) {
  return out.substr(0, out.find("\n\n> "));
}

// Whether a screen is the app's first screen with a guide: the search screen in the side-menu
// container, not the walkthrough.
inline bool isFirstScreen(const std::string& screen) {
  return screen.find("screen SideMenuContainer") != std::string::npos &&
         screen.find("screen BuscarViewController") != std::string::npos;
}

// Counts on the guide at `path` (read with `key`): the rows of the tables a launch reads whole
// (the places' tables, then the others the app reads), and the bytes of the texts the side index
// indexes (names and addresses).
inline void countGuide(const std::string& path, const std::string& key, LaunchWork& work) {
  auto queue = platform::DatabaseQueue::open(path, platform::kOpenReadOnly);
  if (!queue) return;
  queue->inDatabase([&](platform::Database& db) {
    db.setKey(key);
    for (const char* table : {"restaurants", "restaurants_cuisines", "offers", "counties", "states",
                              "restaurants_promoted"}) {
      if (!db.tableExists(table)) continue;
      if (auto rows = db.executeQuery(std::string("SELECT count(*) FROM ") + table);
          rows && rows->next())
        work.rows += static_cast<uint64_t>(rows->longLongIntForColumn(0));
    }
    for (const char* table :
         {"extras", "app_campaigns", "app_campaign_images", "price_ranks", "cuisines",
          "restaurant_groups", "service_types", "place_options", "payment_options"}) {
      if (!db.tableExists(table)) continue;
      if (auto rows = db.executeQuery(std::string("SELECT count(*) FROM ") + table);
          rows && rows->next())
        work.otherRows += static_cast<uint64_t>(rows->longLongIntForColumn(0));
    }
    if (auto rows = db.executeQuery(
            "SELECT ifnull(sum(length(CAST(name AS BLOB))), 0) + "
            "ifnull(sum(length(CAST(address AS BLOB))), 0), count(*) FROM restaurants");
        rows && rows->next()) {
      work.indexedBytes = static_cast<uint64_t>(rows->longLongIntForColumn(0));
      work.places = rows->longLongIntForColumn(1);
    }
  });
  queue->close();
}

// A launch of the app program (`program`) on the container at `home`, in a process of its own so
// that its memory and reads are its own: the launch, the list of places, and the side index built
// when it is missing, then the commands of `then` (a card, say). What it cost; `screen` receives
// its launch screen.
inline LaunchWork measureLaunch(const std::string& program, const std::string& home,
                                const std::vector<std::pair<std::string, std::string>>& environment,
                                std::string* screen = nullptr, const std::string& then = "") {
  const program_cost::Cost cost =
      program_cost::measureRun(program, home, "tap Places\n" + then, environment);
  LaunchWork work;
  work.status = cost.status;
  work.bytesRead = cost.bytesRead;
  work.peakBytes = cost.peakBytes;
  work.steps = cost.steps;
  work.engineRows = cost.rows;
  const size_t last = cost.out.rfind("\n\n> ");
  work.lastScreen = cost.out.substr(last == std::string::npos ? 0 : last, 1500);
  work.onACard = program_cost::endsOnACard(cost.out);
  if (screen) *screen = launchScreen(cost.out);
  const std::string index = home + "/Library/Caches/fts.db";
  work.indexBytes = std::filesystem::exists(index) ? std::filesystem::file_size(index) : 0;
  return work;
}

// The figures of a launch as a run's cost.
inline program_cost::Cost costOf(const LaunchWork& launch) {
  program_cost::Cost cost;
  cost.status = launch.status;
  cost.bytesRead = launch.bytesRead;
  cost.peakBytes = launch.peakBytes;
  cost.steps = launch.steps;
  cost.rows = launch.engineRows;
  cost.tallied = true;
  return cost;
}

// Whether the measured program ended by itself: status 0, or 1 when a command of its script was
// refused (a guide without offers and promotions shows the list of places without tabs).
inline bool endedByItself(const LaunchWork& launch) {
  return launch.status == 0 || launch.status == 1;
}

// Why `launch` goes beyond the bounds beside `reference`, one line each; none when it does not.
inline std::vector<std::string> launchFaults(const LaunchWork& launch,
                                             const LaunchWork& reference) {
  std::vector<std::string> faults;
  constexpr uint64_t kMB = 1 << 20;
  const auto beyond = [&](const char* what, uint64_t value, uint64_t base, uint64_t slack) {
    if (value > 2 * base + slack)
      faults.push_back(std::string(what) + " " + std::to_string(value / 1024) + " KB, beyond 2 × " +
                       std::to_string(base / 1024) + " KB + " + std::to_string(slack / 1024) +
                       " KB of the same places with real texts");
  };
  beyond("[b] a launch read", launch.bytesRead, reference.bytesRead, 64 * kMB);
  beyond("[b] a launch took", launch.peakBytes, reference.peakBytes, 64 * kMB);
  if (launch.rows > 2 * reference.rows + 1'000'000)
    faults.push_back("[b] a launch read " + std::to_string(launch.rows) + " rows, beyond 2 × " +
                     std::to_string(reference.rows) + " + 1000000");
  if (launch.otherRows > 2 * reference.otherRows + 1'000'000)
    faults.push_back("[d] the guide holds " + std::to_string(launch.otherRows) +
                     " rows of extras, campaigns and lookup tables, beyond 2 × " +
                     std::to_string(reference.otherRows) + " + 1000000");
  const program_cost::Slack slack;
  if (launch.steps > 2 * reference.steps + slack.steps)
    faults.push_back("[d] a launch made the engine take " + std::to_string(launch.steps) +
                     " steps, beyond 2 × " + std::to_string(reference.steps) + " + " +
                     std::to_string(slack.steps));
  if (launch.engineRows > 2 * reference.engineRows + slack.rows)
    faults.push_back("[d] a launch had the engine yield " + std::to_string(launch.engineRows) +
                     " rows, beyond 2 × " + std::to_string(reference.engineRows) + " + " +
                     std::to_string(slack.rows));
  // An index holds a few pages whatever its text (some 32 KB).
  if (launch.indexBytes > 10 * launch.indexedBytes + 64 * 1024)
    faults.push_back("[b] the side index is " + std::to_string(launch.indexBytes / 1024) +
                     " KB for " + std::to_string(launch.indexedBytes / 1024) +
                     " KB of text, beyond 10 × + 64 KB");
  return faults;
}

}  // namespace hostile_site
