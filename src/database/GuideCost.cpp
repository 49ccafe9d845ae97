#include "database/GuideCost.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string_view>
#include <variant>
#include <vector>

#include "database/AppEnding.h"
#include "database/GuideBounds.h"
#include "database/GuideStatements.h"
#include "platform/foundation/AsciiCase.h"
#include "platform/services/Database.h"

namespace guide_cost {

namespace {

namespace statements = guide_statements;
using Value = std::variant<int64_t, double, std::string>;

// The steps of the engine between two looks at the budget.
constexpr int kStepsPerCheck = 64;

// Counts the steps of the connection's statements, and stops one once past its budget or once
// the app is ending.
class Steps final {
 public:
  explicit Steps(platform::Database& db) : handle_(db.handle()) {
    if (handle_ != nullptr) sqlite3_progress_handler(handle_, kStepsPerCheck, &onProgress, this);
  }
  ~Steps() {
    if (handle_ != nullptr) sqlite3_progress_handler(handle_, 0, nullptr, nullptr);
  }
  Steps(const Steps&) = delete;
  Steps& operator=(const Steps&) = delete;

  void start(int64_t budget) {
    used_ = 0;
    budget_ = budget;
    over_ = false;
  }
  int64_t used() const { return used_; }
  int64_t total() const { return total_; }
  bool over() const { return over_; }
  bool ending() const { return ending_; }

 private:
  static int onProgress(void* context) {
    auto* self = static_cast<Steps*>(context);
    self->used_ += kStepsPerCheck;
    self->total_ += kStepsPerCheck;
    if (AppEnding::hasBegun()) {
      self->ending_ = true;
      return 1;
    }
    if (self->used_ > self->budget_) {
      self->over_ = true;
      return 1;
    }
    return 0;
  }

  sqlite3* handle_;
  int64_t used_ = 0;
  int64_t budget_ = 0;
  int64_t total_ = 0;
  bool over_ = false;
  bool ending_ = false;
};

// A prepared statement, finalised when it goes.
class Statement final {
 public:
  Statement(sqlite3* handle, const std::string& sql) {
    code_ =
        sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr);
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return code_ == SQLITE_OK && statement_ != nullptr; }
  int code() const { return code_; }
  sqlite3_stmt* get() const { return statement_; }

  void bind(const std::vector<Value>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
      const int at = static_cast<int>(i + 1);
      if (const auto* number = std::get_if<int64_t>(&args[i])) {
        sqlite3_bind_int64(statement_, at, *number);
      } else if (const auto* real = std::get_if<double>(&args[i])) {
        sqlite3_bind_double(statement_, at, *real);
      } else {
        const std::string& text = std::get<std::string>(args[i]);
        sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
      }
    }
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int code_ = SQLITE_OK;
};

// A column's value as the next statement binds it.
Value valueOf(sqlite3_stmt* statement, int column) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
      return static_cast<int64_t>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return std::string(text != nullptr ? text : "",
                         static_cast<size_t>(sqlite3_column_bytes(statement, column)));
    }
  }
}

// One statement of the app, and how the judge runs it.
struct Read {
  std::string what;  // what the app reads with it: "Discover's campaigns", "a card's cuisines"
  std::string sql;
  std::vector<Value> args;
  int64_t rows = 0;                                          // the rows it may read (of its budget)
  int64_t sampleRows = std::numeric_limits<int64_t>::max();  // the rows it is run over
  bool card = false;                                         // its texts count among a card's
};

// The judgement under way.
class Judge final {
 public:
  Judge(platform::Database& db, const guide_bounds::Measure& measured)
      : db_(db), handle_(db.handle()), measured_(measured), steps_(db) {}

  Verdict run();

 private:
  // What a statement that failed says: over its budget, or unread.
  bool failed(int code, const std::string& what, int64_t rows);
  // Runs a read; false once the verdict is made.
  bool read(const Read& read);
  // Runs one of the judge's own statements (over `rows` rows of the guide); the values of its
  // first row, or nothing (the verdict is then made, or the statement had no row).
  std::optional<std::vector<Value>> firstRow(const std::string& what, const std::string& sql,
                                             int64_t rows);

  bool has(const std::string& table) const { return measured_.rows.contains(table); }
  int64_t rowsOf(const std::string& table) const { return measured_.rowsOf(table); }
  int64_t budget(int64_t rows) const {
    return kStepsPerRow * std::max<int64_t>(rows, 0) + kBaseSteps;
  }

  bool keysAreUnique();
  bool launchTextsFit();
  std::vector<Read> wholeReads();
  bool cardReads();
  // The identifier of the place (or menu) with the most rows of `table` by `column`, with its
  // rows; nothing when the table has no row or the verdict is made.
  std::optional<std::pair<Value, int64_t>> heaviest(const std::string& table,
                                                    const std::string& column);
  // The identifier of the first place of `table` by `column`, with the rows a place may hold
  // (GuideBounds.h); nothing when the table has no row or the verdict is made.
  std::optional<std::pair<Value, int64_t>> first(const std::string& table,
                                                 const std::string& column);

  platform::Database& db_;
  sqlite3* handle_;
  const guide_bounds::Measure& measured_;
  Steps steps_;
  Verdict verdict_;
  bool decided_ = false;
  int64_t cardBytes_ = 0;
};

bool Judge::failed(int code, const std::string& what, int64_t rows) {
  if (steps_.ending()) {
    verdict_.kind = Verdict::Kind::unread;
    verdict_.code = SQLITE_INTERRUPT;
    verdict_.reason = "the app is ending";
  } else if (steps_.over()) {
    verdict_.kind = Verdict::Kind::over;
    verdict_.reason = what + " take more than " + std::to_string(budget(rows)) +
                      " steps of the engine for " + std::to_string(rows) + " rows";
  } else {
    verdict_.kind = Verdict::Kind::unread;
    verdict_.code = code;
    verdict_.reason = sqlite3_errmsg(handle_);
  }
  decided_ = true;
  return false;
}

bool Judge::read(const Read& read) {
  Statement statement(handle_, read.sql);
  // A statement the guide cannot run (a column or an optional table it lacks) gives the app
  // nothing, at no cost.
  if (!statement.ok()) {
    if ((statement.code() & 0xff) == SQLITE_ERROR) return true;
    return failed(statement.code(), read.what, read.rows);
  }
  statement.bind(read.args);
  steps_.start(budget(read.rows));
  int64_t rows = 0;
  int code = SQLITE_ROW;
  while (rows < read.sampleRows && (code = sqlite3_step(statement.get())) == SQLITE_ROW) {
    ++rows;
    if (!read.card) continue;
    for (int column = 0; column < sqlite3_column_count(statement.get()); ++column) {
      if (sqlite3_column_type(statement.get(), column) == SQLITE_TEXT)
        cardBytes_ += sqlite3_column_bytes(statement.get(), column);
    }
  }
  if (code != SQLITE_ROW && code != SQLITE_DONE) return failed(code, read.what, read.rows);
  if (cardBytes_ > kCardBytes) {
    verdict_.kind = Verdict::Kind::over;
    verdict_.reason = "a card's texts take " + std::to_string(cardBytes_) +
                      " bytes at their heaviest, more than " + std::to_string(kCardBytes);
    decided_ = true;
    return false;
  }
  return true;
}

std::optional<std::vector<Value>> Judge::firstRow(const std::string& what, const std::string& sql,
                                                  int64_t rows) {
  Statement statement(handle_, sql);
  if (!statement.ok()) {
    failed(statement.code(), what, rows);
    return std::nullopt;
  }
  steps_.start(budget(rows));
  const int code = sqlite3_step(statement.get());
  if (code == SQLITE_DONE) return std::nullopt;
  if (code != SQLITE_ROW) {
    failed(code, what, rows);
    return std::nullopt;
  }
  std::vector<Value> values;
  for (int column = 0; column < sqlite3_column_count(statement.get()); ++column) {
    if (sqlite3_column_type(statement.get(), column) == SQLITE_NULL) return std::nullopt;
    values.push_back(valueOf(statement.get(), column));
  }
  return values;
}

// Whether a declared type gives a column a numeric affinity (integer, real or numeric), by the
// engine's rules in their order.
bool numericType(const std::string& declared) {
  const std::string type = platform::asciiLowercased(declared);
  const auto holds = [&](const char* part) { return type.find(part) != std::string::npos; };
  if (holds("int")) return true;
  if (holds("char") || holds("clob") || holds("text")) return false;
  if (holds("blob") || type.empty()) return false;
  return true;
}

bool Judge::keysAreUnique() {
  struct Key {
    const char* table;
    const char* column;
    const char* reliedOn;
  };
  static constexpr Key kKeys[] = {
      {"restaurants", "id", "a card reads a place by it, and the offers join their places on it"},
      {"app_campaigns", "id", "Discover's campaigns join their pictures on it"},
      {"app_campaign_images", "id", "a campaign's picture is read by it"},
      {"gallery", "id", "a gallery's picture is read by it"},
      {"restaurants_promoted", "id", "a promotion's picture is read by it"},
  };
  for (const Key& key : kKeys) {
    if (!has(key.table)) continue;
    // The schema's own lists: a few steps each.
    steps_.start(kBaseSteps);
    const std::string table = platform::quotedIdentifier(key.table);
    std::optional<std::string> type;
    int keyColumns = 0;
    bool keyIsColumn = false;
    if (auto rows = db_.executeQuery("PRAGMA main.table_info(" + table + ")")) {
      while (rows->next()) {
        const std::string name =
            platform::asciiLowercased(rows->stringForColumn("name").value_or(""));
        const int64_t pk = rows->longLongIntForColumn("pk");
        if (pk > 0) ++keyColumns;
        if (name != key.column) continue;
        type = rows->stringForColumn("type").value_or("");
        keyIsColumn = pk > 0;
      }
    }
    // A table without the column gives the app nothing by it.
    if (!type) continue;
    bool unique = false;
    std::vector<std::string> indexes;
    bool keyIndexed = false;
    if (auto rows = db_.executeQuery("PRAGMA main.index_list(" + table + ")")) {
      while (rows->next()) {
        const std::string origin = rows->stringForColumn("origin").value_or("");
        if (origin == "pk") keyIndexed = true;
        if (rows->longLongIntForColumn("unique") == 1 && rows->longLongIntForColumn("partial") == 0)
          indexes.push_back(rows->stringForColumn("name").value_or(""));
      }
    }
    // An INTEGER PRIMARY KEY is the rowid itself: no index of its own.
    if (keyIsColumn && keyColumns == 1 && !keyIndexed &&
        platform::asciiLowercased(*type) == "integer") {
      unique = true;
    }
    for (const std::string& index : indexes) {
      if (unique) break;
      auto rows =
          db_.executeQuery("PRAGMA main.index_info(" + platform::quotedIdentifier(index) + ")");
      if (!rows) continue;
      int columns = 0;
      bool ofKey = false;
      while (rows->next()) {
        ++columns;
        ofKey = platform::asciiLowercased(rows->stringForColumn("name").value_or("")) == key.column;
      }
      unique = columns == 1 && ofKey && numericType(*type);
    }
    if (!unique) {
      verdict_.kind = Verdict::Kind::over;
      verdict_.reason =
          std::string(key.table) + "." + key.column + " is no unique key (" + key.reliedOn + ")";
      decided_ = true;
      return false;
    }
  }
  return true;
}

bool Judge::launchTextsFit() {
  int64_t texts = 0;
  int64_t real = 0;
  for (const guide_bounds::TextBound& bound : guide_bounds::textBounds()) {
    if (!bound.atLaunch) continue;
    auto found = measured_.columns.find(std::string(bound.table) + "." + bound.column);
    if (found == measured_.columns.end()) continue;
    texts += found->second.total;
    real += bound.realBytes * rowsOf(bound.table);
  }
  const int64_t most = 2 * real + kLaunchBaseBytes;
  if (texts <= most) return true;
  verdict_.kind = Verdict::Kind::over;
  verdict_.reason = "the texts kept from the launch on take " + std::to_string(texts) +
                    " bytes, more than " + std::to_string(most) + " (twice the longest real ones" +
                    " for as many rows, and " + std::to_string(kLaunchBaseBytes) + ")";
  decided_ = true;
  return false;
}

std::vector<Read> Judge::wholeReads() {
  const int64_t places = rowsOf("restaurants");
  std::vector<Read> reads = {
      {"the launch's municipalities", statements::kCounties, {}, rowsOf("counties")},
      {"the launch's provinces", statements::kStateIds, {}, rowsOf("states")},
      {"the provinces' names", statements::kStateNames, {}, rowsOf("states")},
      {"the launch's places", statements::kPlaceCounties, {}, places},
      {"the launch's promotions", statements::kPromotions, {}, rowsOf("restaurants_promoted")},
      {"the launch's offers", statements::kOfferPlaces, {}, rowsOf("offers")},
      {"the version date", statements::kVersionDate, {}, rowsOf("extras")},
      {"the version", statements::kVersionLabel, {}, rowsOf("extras")},
      {"the expiry date", statements::kExpiryDate, {}, rowsOf("extras")},
      {"the phone number", statements::kPhoneNumber, {}, rowsOf("extras")},
      {"the places' cuisines", statements::kPlaceCuisines, {}, rowsOf("restaurants_cuisines")},
      {"the place table", statements::kPlaceTable, {}, places},
      {"the place table's offers", statements::kOffersInOrder, {}, rowsOf("offers")},
      {"the map's places", statements::kLocations, {}, places},
  };
  for (const char* table : statements::kLookupTables) {
    if (has(table))
      reads.push_back({std::string("the names of ") + table,
                       statements::lookupNames(table),
                       {},
                       rowsOf(table)});
  }
  // The lists: every municipality of the province with the most, every price rank, the first
  // places' names.
  std::vector<int64_t> municipalities;
  std::vector<int64_t> prices;
  std::vector<int64_t> ids;
  const auto collect = [&](const std::string& sql, std::vector<int64_t>& into) {
    auto rows = db_.executeQuery(sql);
    while (rows && rows->next()) into.push_back(rows->longLongIntForColumn(0));
  };
  // The engine binds at most 999 arguments to a statement: so does the app's.
  steps_.start(budget(rowsOf("counties") + rowsOf("price_ranks") + kSampleRows));
  collect(
      "SELECT id FROM main.counties WHERE state_id = (SELECT state_id FROM main.counties GROUP "
      "BY state_id ORDER BY count(*) DESC LIMIT 1) LIMIT 999",
      municipalities);
  collect("SELECT id FROM main.price_ranks LIMIT 999", prices);
  collect("SELECT id FROM main.restaurants LIMIT " + std::to_string(kSampleRows), ids);
  reads.push_back(
      {"the list of places", statements::filteredPlaces(municipalities, prices, true), {}, places});
  reads.push_back({"the names of places", statements::placeNames(ids), {}, places});
  std::vector<Value> bound(municipalities.begin(), municipalities.end());
  for (const char* lang : {"es", "en"}) {
    reads.push_back({"the offers of a province",
                     statements::offers(lang, false, municipalities.size()), bound,
                     rowsOf("offers") + places});
  }
  for (Read& read : reads) read.sampleRows = kSampleRows;
  return reads;
}

std::optional<std::pair<Value, int64_t>> Judge::heaviest(const std::string& table,
                                                         const std::string& column) {
  if (!has(table)) return std::nullopt;
  const std::string name = platform::quotedIdentifier(column);
  // Rows of no place are read by no place.
  std::optional<std::vector<Value>> row =
      firstRow("a count of " + table + " by " + column,
               "SELECT " + name + ", max(n) FROM (SELECT " + name + ", count(*) AS n FROM main." +
                   platform::quotedIdentifier(table) + " WHERE " + name + " IS NOT NULL GROUP BY " +
                   name + ")",
               rowsOf(table));
  if (!row || row->size() != 2 || !std::holds_alternative<int64_t>((*row)[1])) return std::nullopt;
  return std::make_pair((*row)[0], std::get<int64_t>((*row)[1]));
}

std::optional<std::pair<Value, int64_t>> Judge::first(const std::string& table,
                                                      const std::string& column) {
  if (!has(table)) return std::nullopt;
  const std::string name = platform::quotedIdentifier(column);
  std::optional<std::vector<Value>> row =
      firstRow("the first place of " + table,
               "SELECT " + name + " FROM main." + platform::quotedIdentifier(table) + " WHERE " +
                   name + " IS NOT NULL LIMIT 1",
               rowsOf(table));
  if (!row || row->empty()) return std::nullopt;
  int64_t perPlace = 1;
  for (const guide_bounds::RowBound& bound : guide_bounds::rowBounds()) {
    if (bound.table == table) perPlace = std::max<int64_t>(1, bound.rowsPerPlace);
  }
  return std::make_pair(row->front(), perPlace);
}

bool Judge::cardReads() {
  // An identifier no row holds: the lookup alone.
  const Value nowhere = 0.5;
  std::vector<Read> reads = {
      {"a card's place", statements::kBrief, {nowhere}, 1, 1, true},
      {"a card's phones", statements::kPhones, {nowhere}, 1, 1, true},
      {"a card's more information", statements::moreInfo(true), {nowhere}, 1, 1, true},
      {"a card's more information", statements::moreInfo(false), {nowhere}, 1, 1, true},
      {"a gallery's picture", statements::kGalleryPicture, {nowhere}, 1, 1, false},
      {"a campaign's picture", statements::kCampaignPicture, {nowhere}, 1, 1, false},
      {"a promotion's picture", statements::kPromotionPicture, {nowhere}, 1, 1, false},
  };
  for (const char* lang : {"es", "en"}) {
    reads.push_back({"a card's place", statements::info(lang), {nowhere}, 1, 1, true});
    reads.push_back(
        {"a gallery's caption", statements::galleryCaption(lang), {nowhere}, 1, 1, true});
  }
  // Each read of one place whose texts a card holds at the place with the most rows it reads;
  // a read of one place's identifiers at the first place, where a read that scans its table
  // shows as well: its rows cost little, and it may read no more than its table holds.
  struct OfPlace {
    const char* what;
    const char* table;
    const char* column;
    std::vector<std::string> sql;
    bool heaviest = false;
  };
  const std::vector<OfPlace> ofPlaces = {
      {"a card's cuisines",
       "restaurants_cuisines",
       "restaurant_id",
       {statements::kBriefCuisines, statements::kCuisines}},
      {"a card's offers",
       "offers",
       "restaurant_id",
       {statements::kOfferCount, statements::offers("es", true, 0),
        statements::offers("en", true, 0)},
       true},
      {"a card's service types",
       "restaurants_service_types",
       "restaurant_id",
       {statements::kServiceTypes}},
      {"a card's payment options",
       "restaurants_payment_types",
       "restaurant_id",
       {statements::kPaymentTypes}},
      {"a card's place options",
       "restaurants_place_options",
       "restaurant_id",
       {statements::kPlaceOptions}},
      {"a card's menu",
       "menu",
       "restaurant_id",
       {statements::menu("es"), statements::menu("en")},
       true},
      {"a menu's dishes",
       "menu_entries",
       "menu_id",
       {statements::menuEntries("es"), statements::menuEntries("en")},
       true},
      {"a card's gallery", "gallery", "restaurant_id", {statements::kGalleryIds}},
      {"a card's profile picture",
       "restaurants_profiles",
       "restaurant_id",
       {statements::kProfilePicture}},
  };
  for (const OfPlace& ofPlace : ofPlaces) {
    const std::optional<std::pair<Value, int64_t>> place =
        ofPlace.heaviest ? heaviest(ofPlace.table, ofPlace.column)
                         : first(ofPlace.table, ofPlace.column);
    if (decided_) return false;
    if (!place) continue;
    for (const std::string& sql : ofPlace.sql) {
      const bool picture = sql == statements::kProfilePicture;
      reads.push_back({ofPlace.what,
                       sql,
                       {place->first},
                       place->second,
                       std::numeric_limits<int64_t>::max(),
                       !picture});
    }
  }
  // Discover's campaigns (and a card's, and the more-information screen's): every campaign of
  // any day (each is current until the day its text names), with the pictures of the language
  // that has the most.
  std::string lang = "en";
  if (has("app_campaign_images")) {
    std::optional<std::vector<Value>> most = firstRow(
        "the campaigns' languages",
        "SELECT lang, count(*) AS n FROM main.app_campaign_images WHERE lang <> 'any' GROUP BY "
        "lang ORDER BY n DESC LIMIT 1",
        rowsOf("app_campaign_images"));
    if (decided_) return false;
    if (most && std::holds_alternative<std::string>(most->front()))
      lang = std::get<std::string>(most->front());
  }
  reads.push_back({"Discover's campaigns",
                   statements::campaigns(lang),
                   {std::string(), lang},
                   rowsOf("app_campaigns") + rowsOf("app_campaign_images"),
                   std::numeric_limits<int64_t>::max(),
                   true});
  for (const Read& each : reads) {
    if (!read(each)) return false;
  }
  return true;
}

Verdict Judge::run() {
  if (handle_ == nullptr) {
    verdict_.kind = Verdict::Kind::unread;
    verdict_.code = SQLITE_MISUSE;
    verdict_.reason = "the connection is closed";
    return verdict_;
  }
  const auto judged = [&] {
    if (!keysAreUnique() || !launchTextsFit()) return;
    for (const Read& each : wholeReads()) {
      if (!read(each)) return;
    }
    cardReads();
  };
  judged();
  verdict_.steps = steps_.total();
  return verdict_;
}

}  // namespace

Verdict judge(platform::Database& db, const guide_bounds::Measure& measured) {
  return Judge(db, measured).run();
}

}  // namespace guide_cost
