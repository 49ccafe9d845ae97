/*
 * Builds database files for the guide and for its patches. guideSchema lists the CREATE
 * statements, shaped by the description's optional-table flags, and writeRows inserts the matching
 * rows in the same column order; both run through a Writer, which stops at the first failed
 * statement and keeps its message. writeDatabase opens a new file through OutputFile, sets a key
 * when given one, runs everything in one transaction and commits the file only when all of it
 * succeeded. buildGuide picks the key and buildPatch numbers patch statements; the name helpers
 * form the file names.
 */
#include "guide/GuideBuilder.h"

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "guide/OutputFile.h"
#include "platform/foundation/Deployment.h"
#include "platform/services/Database.h"

namespace guide {

namespace {

using platform::Database;
using platform::SqlValue;

// Each overload turns an empty optional into SQL NULL and a present one into its value, so absent
// fields are stored as NULL.
SqlValue value(const Text& text) {
  if (!text) return nullptr;
  return *text;
}
SqlValue value(const std::optional<int64_t>& number) {
  if (!number) return nullptr;
  return *number;
}
SqlValue value(const std::optional<double>& number) {
  if (!number) return nullptr;
  return *number;
}
SqlValue value(const std::optional<Bytes>& bytes) {
  if (!bytes) return nullptr;
  return *bytes;
}
SqlValue value(int64_t number) {
  return number;
}

// Both guideSchema and writeRows walk this list, and every name in it needs its own branch in
// lookupRows.
const char* const kLookupTables[] = {"price_ranks",   "cuisines",      "restaurant_groups",
                                     "service_types", "place_options", "payment_options"};

// The member pointer selects the description's rows for one link table, so a single entry drives
// both its CREATE TABLE and its INSERTs.
struct LinkTable {
  const char* table;
  const char* column;
  const std::vector<Link> GuideDescription::*rows;
};
const LinkTable kLinkTables[] = {
    {"restaurants_cuisines", "cuisine_id", &GuideDescription::restaurants_cuisines},
    {"restaurants_service_types", "service_type_id", &GuideDescription::restaurants_service_types},
    {"restaurants_payment_types", "payment_type_id", &GuideDescription::restaurants_payment_types},
    {"restaurants_place_options", "place_option_id", &GuideDescription::restaurants_place_options},
};

const std::vector<LookupEntry>& lookupRows(const GuideDescription& d, std::string_view table) {
  if (table == "price_ranks") return d.price_ranks;
  if (table == "cuisines") return d.cuisines;
  if (table == "restaurant_groups") return d.restaurant_groups;
  if (table == "service_types") return d.service_types;
  if (table == "place_options") return d.place_options;
  // Any name not matched above falls through to payment_options, so a table added to kLookupTables
  // without a branch here would get the wrong rows.
  return d.payment_options;
}

// Failure is sticky: after the first refused statement, every later run returns false without
// executing, so the message keeps the first cause and the rest of a batch is skipped.
class Writer {
 public:
  explicit Writer(Database& db) : db_(db) {}

  bool run(const std::string& sql, std::vector<SqlValue> args = {}) {
    if (failed_) return false;
    if (!db_.executeUpdate(sql, std::move(args))) {
      failed_ = true;
      // The statement text holds no secret: it is the builder's own or the description's. It is
      // named when it failed for itself, not for the file (a full disk).
      message_ = databaseReason(db_) +
                 (isFileFailure(db_) ? std::string() : " (in: " + sql.substr(0, 200) + ")");
    }
    // Callers may ignore this result and check failed() once at the end.
    return !failed_;
  }
  bool failed() const { return failed_; }
  const std::string& message() const { return message_; }

 private:
  Database& db_;
  bool failed_ = false;
  std::string message_;
};

// Statements are not checked one by one; a failure makes every later run a no-op, and
// writeDatabase then rolls back.
void writeRows(Writer& w, const GuideDescription& d) {
  for (const auto& e : d.extras)
    w.run("INSERT INTO extras(key, val) VALUES(?, ?)", {e.key, value(e.val)});
  for (const auto& s : d.states)
    w.run("INSERT INTO states(id, name) VALUES(?, ?)", {s.id, value(s.name)});
  for (const auto& c : d.counties) {
    w.run("INSERT INTO counties(id, state_id, name) VALUES(?, ?, ?)",
          {c.id, c.state_id, value(c.name)});
  }
  for (const char* table : kLookupTables) {
    for (const auto& e : lookupRows(d, table)) {
      w.run(std::string("INSERT INTO ") + table + "(id, name, name_en) VALUES(?, ?, ?)",
            {e.id, value(e.name), value(e.name_en)});
    }
  }
  // Ids of restaurants that have menu or gallery rows stand in for has_menu and has_gallery when
  // the description leaves them out: restaurant 7 without has_menu but with a menu row gets 1, and
  // without any row gets 0.
  std::set<int64_t> withMenu;
  for (const auto& m : d.menu) withMenu.insert(m.restaurant_id);
  std::set<int64_t> withGallery;
  for (const auto& g : d.gallery) withGallery.insert(g.restaurant_id);
  for (const auto& r : d.restaurants) {
    // The order of these values must match the column list built below, one placeholder each.
    std::vector<SqlValue> args = {
        r.id,
        r.county_id,
        value(r.name),
        value(r.search_name),
        value(r.address),
        value(r.phone),
        value(r.price_rank_id),
        value(r.oof),
        value(r.oof_reason),
        value(r.oof_reason_en),
        value(r.has_menu ? *r.has_menu : int64_t{withMenu.count(r.id) > 0 ? 1 : 0}),
        value(r.has_gallery ? *r.has_gallery : int64_t{withGallery.count(r.id) > 0 ? 1 : 0}),
        value(r.latitud),
        value(r.longitud),
        value(r.horario),
        value(r.horario_en),
        value(r.description),
        value(r.description_en),
        value(r.email),
        value(r.rest_group_id),
    };
    std::string sql =
        "INSERT INTO restaurants(id, county_id, name, search_name, address, phone, price_rank_id, "
        "oof, oof_reason, oof_reason_en, has_menu, has_gallery, latitud, longitud, horario, "
        "horario_en, description, description_en, email, rest_group_id";
    // profile_url is added as the 21st column and placeholder only when guideSchema made that
    // column, so the insert and the schema agree.
    if (d.hasProfileUrlColumn) {
      sql += ", profile_url) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
      args.push_back(value(r.profile_url));
    } else {
      sql += ") VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    }
    w.run(sql, std::move(args));
  }
  for (const auto& link : kLinkTables) {
    // Uses the member pointer to reach the vector of links for this table.
    for (const auto& row : d.*link.rows) {
      w.run(std::string("INSERT INTO ") + link.table + "(restaurant_id, " + link.column +
                ") VALUES(?, ?)",
            {row.restaurant_id, row.other_id});
    }
  }
  for (const auto& p : d.restaurants_profiles) {
    w.run("INSERT INTO restaurants_profiles(restaurant_id, data) VALUES(?, ?)",
          {p.restaurant_id, value(p.data)});
  }
  for (const auto& g : d.gallery) {
    w.run(
        "INSERT INTO gallery(id, restaurant_id, description, description_en, data) "
        "VALUES(?, ?, ?, ?, ?)",
        {g.id, g.restaurant_id, value(g.description), value(g.description_en), value(g.data)});
  }
  // Without the offers table its rows are not written at all; the same holds for promotions below.
  if (d.hasOffersTable) {
    for (const auto& o : d.offers) {
      w.run(
          "INSERT INTO offers(id, restaurant_id, name, name_en, description, description_en, "
          "price, valid_from, valid_to) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
          {o.id, o.restaurant_id, value(o.name), value(o.name_en), value(o.description),
           value(o.description_en), value(o.price), value(o.valid_from), value(o.valid_to)});
    }
  }
  if (d.hasPromotionsTable) {
    for (const auto& p : d.restaurants_promoted) {
      w.run(
          "INSERT INTO restaurants_promoted(id, restaurant_id, valid_to, data) VALUES(?, ?, ?, ?)",
          {p.id, p.restaurant_id, value(p.valid_to), value(p.data)});
    }
  }
  for (const auto& c : d.app_campaigns) {
    w.run(
        "INSERT INTO app_campaigns(id, action, action_value, action_value_en, position, "
        "valid_to) VALUES(?, ?, ?, ?, ?, ?)",
        {c.id, value(c.action), value(c.action_value), value(c.action_value_en), value(c.position),
         value(c.valid_to)});
  }
  for (const auto& p : d.app_campaign_images) {
    w.run("INSERT INTO app_campaign_images(id, campaign_id, lang, data) VALUES(?, ?, ?, ?)",
          {p.id, p.campaign_id, p.lang, value(p.data)});
  }
  for (const auto& m : d.menu) {
    w.run("INSERT INTO menu(id, restaurant_id, description, description_en) VALUES(?, ?, ?, ?)",
          {m.id, m.restaurant_id, value(m.description), value(m.description_en)});
  }
  for (const auto& e : d.menu_entries) {
    w.run(
        "INSERT INTO menu_entries(id, menu_id, name, name_en, price, custom_category, "
        "custom_category_en) VALUES(?, ?, ?, ?, ?, ?, ?)",
        {e.id, e.menu_id, value(e.name), value(e.name_en), value(e.price), value(e.custom_category),
         value(e.custom_category_en)});
  }
  // Extra statements run raw, with no arguments, after every row, and stop at the first failure.
  for (const auto& sql : d.extraStatements) {
    if (w.failed()) break;
    w.run(sql);
  }
}

// A null `error` means the caller does not want the message.
void setError(std::string* error, std::string message) {
  if (error != nullptr) *error = std::move(message);
}

// Writes a new database file for `out` (keyed unless the key is empty) in one transaction,
// whole in a scratch folder beside it, and renames it to `out` once complete (OutputFile.h);
// nothing is left behind on a failure (a full disk, a refused statement), nor by an earlier run
// killed while it wrote into that folder.
bool writeDatabase(const std::string& out, const std::string& key, std::string* error,
                   const std::function<void(Writer&)>& write) {
  OutputFile file(out);
  // The lambda writes into the scratch path that OutputFile hands it and reports any failure
  // through `reason`.
  const bool written = file.write([&](const std::string& path, std::string& reason) {
    platform::NSError openError;
    auto queue = platform::DatabaseQueue::open(
        path, platform::kOpenReadWrite | platform::kOpenCreate, &openError);
    if (!queue) {
      reason = openError.localizedDescription;
      return false;
    }
    // With an empty key no key is set and the file is left unkeyed.
    bool keyed = true;
    if (!key.empty()) {
      queue->inDatabase([&](Database& db) {
        keyed = db.setKey(key);
        if (!keyed) reason = "cannot key it: " + databaseReason(db);
      });
    }
    // The transaction only starts once keying succeeded, and a failed Writer asks for a rollback
    // so no partial rows are kept.
    const bool committed = keyed && queue->inTransaction([&](Database& db, bool& rollback) {
      Writer writer(db);
      write(writer);
      if (writer.failed()) {
        reason = writer.message();
        rollback = true;
      }
    });
    // No reason yet but no commit means the commit itself failed, so the database's own reason is
    // read.
    if (keyed && !committed && reason.empty()) {  // the commit failed (a full disk)
      queue->inDatabase([&](Database& db) { reason = databaseReason(db); });
    }
    // The queue is dropped before returning, ahead of the file's commit.
    queue.reset();
    return committed;
  });
  // file.error() is the message for both a failed write and a failed commit.
  if (!written || !file.commit()) {
    setError(error, file.error());
    return false;
  }
  return true;
}

}  // namespace

// Tables come before every index that names them; the offers and promotions indexes are added only
// together with their tables.
std::vector<std::string> guideSchema(const GuideDescription& d) {
  std::vector<std::string> schema = {
      "CREATE TABLE extras(key TEXT NOT NULL, val TEXT)",
      "CREATE TABLE states(id INTEGER PRIMARY KEY, name TEXT)",
      "CREATE TABLE counties(id INTEGER PRIMARY KEY, state_id INTEGER NOT NULL, name TEXT)",
  };
  for (const char* table : kLookupTables) {
    schema.push_back(std::string("CREATE TABLE ") + table +
                     "(id INTEGER PRIMARY KEY, name TEXT, name_en TEXT)");
  }
  schema.push_back(
      "CREATE TABLE restaurants(id INTEGER PRIMARY KEY, county_id INTEGER NOT NULL, name TEXT, "
      "search_name TEXT, address TEXT, phone TEXT, price_rank_id INTEGER, oof INTEGER, "
      "oof_reason TEXT, oof_reason_en TEXT, has_menu INTEGER, has_gallery INTEGER, latitud REAL, "
      "longitud REAL, horario TEXT, horario_en TEXT, description TEXT, description_en TEXT, "
      "email TEXT, rest_group_id INTEGER" +
      std::string(d.hasProfileUrlColumn ? ", profile_url TEXT)" : ")"));
  for (const auto& link : kLinkTables) {
    schema.push_back(std::string("CREATE TABLE ") + link.table +
                     "(restaurant_id INTEGER NOT NULL, " + link.column + " INTEGER NOT NULL)");
  }
  schema.push_back("CREATE TABLE restaurants_profiles(restaurant_id INTEGER NOT NULL, data BLOB)");
  schema.push_back(
      "CREATE TABLE gallery(id INTEGER PRIMARY KEY, restaurant_id INTEGER NOT NULL, "
      "description TEXT, description_en TEXT, data BLOB)");
  if (d.hasOffersTable) {
    schema.push_back(
        "CREATE TABLE offers(id INTEGER PRIMARY KEY, restaurant_id INTEGER NOT NULL, name TEXT, "
        "name_en TEXT, description TEXT, description_en TEXT, price REAL, valid_from TEXT, "
        "valid_to TEXT)");
    schema.push_back("CREATE INDEX offers_restaurant ON offers(restaurant_id)");
  }
  if (d.hasPromotionsTable) {
    schema.push_back(
        "CREATE TABLE restaurants_promoted(id INTEGER PRIMARY KEY, restaurant_id INTEGER NOT NULL, "
        "valid_to TEXT, data BLOB)");
    schema.push_back(
        "CREATE INDEX restaurants_promoted_restaurant ON restaurants_promoted(restaurant_id)");
  }
  schema.insert(
      schema.end(),
      {
          "CREATE TABLE app_campaigns(id INTEGER PRIMARY KEY, action TEXT, action_value TEXT, "
          "action_value_en TEXT, position INTEGER, valid_to TEXT)",
          "CREATE TABLE app_campaign_images(id INTEGER PRIMARY KEY, campaign_id INTEGER NOT NULL, "
          "lang TEXT NOT NULL, data BLOB)",
          "CREATE TABLE menu(id INTEGER PRIMARY KEY, restaurant_id INTEGER NOT NULL, "
          "description TEXT, description_en TEXT)",
          "CREATE TABLE menu_entries(id INTEGER PRIMARY KEY, menu_id INTEGER NOT NULL, name TEXT, "
          "name_en TEXT, price REAL, custom_category TEXT, custom_category_en TEXT)",
          "CREATE INDEX counties_state ON counties(state_id)",
          "CREATE INDEX restaurants_county ON restaurants(county_id)",
          "CREATE INDEX restaurants_cuisines_restaurant ON restaurants_cuisines(restaurant_id)",
          "CREATE INDEX restaurants_service_types_restaurant "
          "ON restaurants_service_types(restaurant_id)",
          "CREATE INDEX restaurants_payment_types_restaurant "
          "ON restaurants_payment_types(restaurant_id)",
          "CREATE INDEX restaurants_place_options_restaurant "
          "ON restaurants_place_options(restaurant_id)",
          "CREATE INDEX restaurants_profiles_restaurant ON restaurants_profiles(restaurant_id)",
          "CREATE INDEX gallery_restaurant ON gallery(restaurant_id)",
          "CREATE INDEX app_campaign_images_campaign ON app_campaign_images(campaign_id)",
          "CREATE INDEX menu_restaurant ON menu(restaurant_id)",
          "CREATE INDEX menu_entries_menu ON menu_entries(menu_id, custom_category, price)",
      });
  return schema;
}

bool buildGuide(const GuideDescription& description, const std::string& out,
                const std::optional<std::string>& key, std::string* error) {
  // An explicit key wins over the deployment setting GuideKey; an explicit empty key passes this
  // check and leaves the file unkeyed, since writeDatabase skips setting it.
  const std::optional<std::string> configured =
      key ? key : platform::deploymentSettingIfPresent("GuideKey");
  if (!configured) {
    setError(error, "no guide key (deployment setting GuideKey)");
    return false;
  }
  const std::string& guideKey = *configured;
  // A key holding a single quote is refused before any file is made.
  if (guideKey.find('\'') != std::string::npos) {
    setError(error, "the guide key must not contain a single quote");
    return false;
  }
  return writeDatabase(out, guideKey, error, [&](Writer& writer) {
    // The schema and every row go in one transaction, so the file is renamed into place only when
    // all of it was written.
    for (const auto& statement : guideSchema(description)) writer.run(statement);
    writeRows(writer, description);
  });
}

bool buildPatch(const std::vector<PatchRow>& rows, const std::string& out, std::string* error) {
  // Patch files are never keyed.
  return writeDatabase(out, "", error, [&](Writer& writer) {
    writer.run("CREATE TABLE updates(number INTEGER, patch TEXT)");
    for (const auto& row : rows) {
      writer.run("INSERT INTO updates(number, patch) VALUES(?, ?)", {row.number, value(row.patch)});
    }
  });
}

bool buildPatch(const std::vector<std::string>& statements, const std::string& out,
                std::string* error) {
  std::vector<PatchRow> rows;
  int64_t number = 1;
  // Numbers follow the statements' order from 1: three statements get 1, 2 and 3.
  for (const auto& statement : statements) rows.push_back({number++, statement});
  return buildPatch(rows, out, error);
}

std::string guideFileName(const std::string& date) {
  // For a date "X" this gives "zarbuto-X.db".
  return "zarbuto-" + date + ".db";
}

std::string patchFileName(const std::string& from, const std::string& to) {
  // From "A" to "B" gives "update-A-B.db"; the archive name below differs only in its ".zip"
  // ending.
  return "update-" + from + "-" + to + ".db";
}

std::string patchArchiveName(const std::string& from, const std::string& to) {
  return "update-" + from + "-" + to + ".zip";
}

}  // namespace guide
