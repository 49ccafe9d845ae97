#include "guide/GuideData.h"

#include <sqlite3.h>

#include <cstring>
#include <vector>

#include "guide/InputFile.h"
#include "platform/foundation/Deployment.h"
#include "platform/services/Database.h"

namespace guide {

namespace {

using Kind = DataComparison::Kind;

DataComparison outcome(Kind kind, std::string difference = {}) {
  DataComparison comparison;
  comparison.kind = kind;
  comparison.difference = std::move(difference);
  return comparison;
}

// A statement of one connection, finalized when it goes.
class Statement final {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      sqlite3_finalize(statement_);
      statement_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// What failed on a connection: the file's damage or this machine, said with the engine's words.
DataComparison unread(sqlite3* db, const std::string& what) {
  return outcome(Kind::unread, what + " does not read (" + sqlite3_errmsg(db) + ")");
}

// The real tables of the main database (not the engine's own), by name, and the columns of each
// in order; nothing when the schema does not read.
std::optional<std::vector<std::pair<std::string, std::vector<std::string>>>> tablesOf(sqlite3* db) {
  std::vector<std::pair<std::string, std::vector<std::string>>> tables;
  {
    const Statement names(db,
                          "SELECT name FROM main.sqlite_master WHERE type = 'table' AND "
                          "name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    if (names.get() == nullptr) return std::nullopt;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(names.get())) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(names.get(), 0);
      tables.push_back({text != nullptr ? reinterpret_cast<const char*>(text) : "", {}});
    }
    if (step != SQLITE_DONE) return std::nullopt;
  }
  for (auto& [name, columns] : tables) {
    const Statement info(db, "PRAGMA main.table_info(" + platform::quotedIdentifier(name) + ")");
    if (info.get() == nullptr) return std::nullopt;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(info.get())) == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(info.get(), 1);
      columns.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
    if (step != SQLITE_DONE) return std::nullopt;
  }
  return tables;
}

// Whether column `i` of the current rows holds the same value of the same type.
bool sameValue(sqlite3_stmt* a, sqlite3_stmt* b, int i) {
  const int type = sqlite3_column_type(a, i);
  if (type != sqlite3_column_type(b, i)) return false;
  switch (type) {
    case SQLITE_NULL:
      return true;
    case SQLITE_INTEGER:
      return sqlite3_column_int64(a, i) == sqlite3_column_int64(b, i);
    case SQLITE_FLOAT: {
      const double x = sqlite3_column_double(a, i);
      const double y = sqlite3_column_double(b, i);
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    default: {
      // Text and blobs by their bytes.
      const void* x = sqlite3_column_blob(a, i);
      const void* y = sqlite3_column_blob(b, i);
      const int size = sqlite3_column_bytes(a, i);
      return size == sqlite3_column_bytes(b, i) && (size == 0 || std::memcmp(x, y, size) == 0);
    }
  }
}

// Compares the rows of `table` (columns `columns`) in the order the table keeps them.
DataComparison compareRows(sqlite3* one, sqlite3* other, const std::string& table,
                           const std::vector<std::string>& columns, const Names& names) {
  // NOT INDEXED: the table itself is read, never an index that happens to cover its columns.
  const std::string sql =
      "SELECT * FROM main." + platform::quotedIdentifier(table) + " NOT INDEXED";
  const Statement a(one, sql);
  const std::string in = "the table " + table + " of ";
  if (a.get() == nullptr) return unread(one, in + names.one);
  const Statement b(other, sql);
  if (b.get() == nullptr) return unread(other, in + names.other);
  for (uint64_t row = 1;; ++row) {
    const int stepA = sqlite3_step(a.get());
    const int stepB = sqlite3_step(b.get());
    if (stepA != SQLITE_ROW && stepA != SQLITE_DONE) return unread(one, in + names.one);
    if (stepB != SQLITE_ROW && stepB != SQLITE_DONE) return unread(other, in + names.other);
    if (stepA == SQLITE_DONE && stepB == SQLITE_DONE) return outcome(Kind::same);
    const std::string at = "the table " + table + " ";
    if (stepA == SQLITE_DONE || stepB == SQLITE_DONE) {
      const std::string& fewer = stepA == SQLITE_DONE ? names.one : names.other;
      const std::string& more = stepA == SQLITE_DONE ? names.other : names.one;
      return outcome(Kind::different, at + "has " + std::to_string(row - 1) + " rows in " + fewer +
                                          ", more in " + more);
    }
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
      if (!sameValue(a.get(), b.get(), i)) {
        return outcome(Kind::different, at + "differs at its row " + std::to_string(row) +
                                            " (column " + columns[size_t(i)] + ")");
      }
    }
  }
}

}  // namespace

DataComparison compareGuideData(platform::DatabaseQueue& one, platform::DatabaseQueue& other,
                                const Names& names) {
  DataComparison result;
  one.inDatabase([&](platform::Database& first) {
    other.inDatabase([&](platform::Database& second) {
      sqlite3* a = first.handle();
      sqlite3* b = second.handle();
      const auto tablesA = tablesOf(a);
      if (!tablesA) {
        result = unread(a, "the schema of " + names.one);
        return;
      }
      const auto tablesB = tablesOf(b);
      if (!tablesB) {
        result = unread(b, "the schema of " + names.other);
        return;
      }
      // Both lists are in the order of the names.
      auto x = tablesA->begin();
      auto y = tablesB->begin();
      while (x != tablesA->end() || y != tablesB->end()) {
        if (y == tablesB->end() || (x != tablesA->end() && x->first < y->first)) {
          result = outcome(Kind::different, "the table " + x->first + " is in " + names.one +
                                                ", not in " + names.other);
          return;
        }
        if (x == tablesA->end() || y->first < x->first) {
          result = outcome(Kind::different, "the table " + y->first + " is in " + names.other +
                                                ", not in " + names.one);
          return;
        }
        if (x->second != y->second) {
          result = outcome(Kind::different, "the table " + x->first + " has other columns (or " +
                                                "another order of them) in " + names.one +
                                                " than in " + names.other);
          return;
        }
        result = compareRows(a, b, x->first, x->second, names);
        if (!result.same()) return;
        ++x;
        ++y;
      }
      result = outcome(Kind::same);
    });
  });
  return result;
}

DataComparison compareGuideFiles(const std::string& one, const std::string& other,
                                 const std::optional<std::string>& key) {
  const std::string secret =
      (key ? key : platform::deploymentSettingIfPresent("GuideKey")).value_or("");
  const InputFile first(one, "guide");
  if (!first.ok()) return outcome(Kind::unread, first.fault());
  const InputFile second(other, "guide");
  if (!second.ok()) return outcome(Kind::unread, second.fault());
  std::shared_ptr<platform::DatabaseQueue> queues[2];
  const std::string* paths[2] = {&one, &other};
  const InputFile* files[2] = {&first, &second};
  for (int i = 0; i < 2; ++i) {
    platform::NSError openError;
    queues[i] =
        platform::DatabaseQueue::open(files[i]->path(), platform::kOpenReadOnly, &openError);
    if (!queues[i]) {
      if (i == 1) queues[0]->close();
      return outcome(Kind::unread,
                     "cannot read " + *paths[i] + ": " + openError.localizedDescription);
    }
    bool keyed = true;
    queues[i]->inDatabase([&](platform::Database& db) {
      keyed = secret.empty() || db.setKey(secret);
      if (keyed) {
        auto rows = db.executeQuery("SELECT count(*) FROM sqlite_master");
        keyed = rows && rows->next();
      }
    });
    if (!keyed) {
      for (int j = 0; j <= i; ++j) queues[j]->close();
      return outcome(Kind::unread, "cannot read " + *paths[i] + " (not a guide, or another key)");
    }
  }
  DataComparison result = compareGuideData(*queues[0], *queues[1], {one, other});
  queues[0]->close();
  queues[1]->close();
  return result;
}

}  // namespace guide
