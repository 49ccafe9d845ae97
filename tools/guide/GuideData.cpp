#include "guide/GuideData.h"

#include <openssl/evp.h>
#include <sqlite3.h>

#include <cstring>
#include <memory>
#include <new>
#include <thread>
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

// The statement that reads a table's rows in the order the table keeps them. NOT INDEXED: the
// table itself is read, never an index that happens to cover its columns.
std::string rowsOf(const std::string& table) {
  return "SELECT * FROM main." + platform::quotedIdentifier(table) + " NOT INDEXED";
}

// SHA-256 of what is added, taken in pieces of a buffer (one call of the library per value
// would cost more than the hashing).
class RowsHash final {
 public:
  RowsHash() : context_(EVP_MD_CTX_new()) {
    ok_ = context_ != nullptr && EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) == 1;
    buffer_.reserve(kBuffer);
  }

  void add(const void* bytes, size_t size) {
    if (buffer_.size() + size > kBuffer) flush();
    if (size >= kBuffer) {
      ok_ = ok_ && EVP_DigestUpdate(context_.get(), bytes, size) == 1;
      return;
    }
    const auto* from = static_cast<const unsigned char*>(bytes);
    buffer_.insert(buffer_.end(), from, from + size);
  }
  template <typename Number>
  void addNumber(Number value) {
    add(&value, sizeof value);
  }

  // The digest; nothing when the library failed (no memory).
  std::optional<std::array<unsigned char, 32>> finish() {
    flush();
    std::array<unsigned char, 32> digest{};
    unsigned int size = 0;
    ok_ = ok_ && EVP_DigestFinal_ex(context_.get(), digest.data(), &size) == 1 &&
          size == digest.size();
    if (!ok_) return std::nullopt;
    return digest;
  }

 private:
  static constexpr size_t kBuffer = size_t{64} << 10;
  struct FreeContext {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  };

  void flush() {
    if (!buffer_.empty()) {
      ok_ = ok_ && EVP_DigestUpdate(context_.get(), buffer_.data(), buffer_.size()) == 1;
    }
    buffer_.clear();
  }

  std::unique_ptr<EVP_MD_CTX, FreeContext> context_;
  std::vector<unsigned char> buffer_;
  bool ok_ = false;
};

// Adds column `i` of the current row: its type, then its value as compareRows compares it (text
// and blobs by their bytes, with their size first).
void addValue(RowsHash& hash, sqlite3_stmt* row, int i) {
  const int type = sqlite3_column_type(row, i);
  hash.addNumber(static_cast<unsigned char>(type));
  switch (type) {
    case SQLITE_NULL:
      return;
    case SQLITE_INTEGER:
      hash.addNumber(static_cast<int64_t>(sqlite3_column_int64(row, i)));
      return;
    case SQLITE_FLOAT:
      hash.addNumber(sqlite3_column_double(row, i));
      return;
    default: {
      const void* bytes = sqlite3_column_blob(row, i);
      const int size = sqlite3_column_bytes(row, i);
      hash.addNumber(static_cast<uint64_t>(size));
      if (size > 0) hash.add(bytes, size_t(size));
      return;
    }
  }
}

// The digest of one table's rows; nothing when it does not read whole or `stop` came.
std::optional<TableDigest> digestTable(sqlite3* db, const std::string& table,
                                       const std::vector<std::string>& columns,
                                       const std::stop_token& stop) {
  const Statement rows(db, rowsOf(table));
  if (rows.get() == nullptr) return std::nullopt;
  TableDigest digest;
  digest.name = table;
  digest.columns = columns;
  RowsHash hash;
  const int count = sqlite3_column_count(rows.get());
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
    if (stop.stop_requested()) return std::nullopt;
    ++digest.rows;
    for (int i = 0; i < count; ++i) addValue(hash, rows.get(), i);
  }
  if (step != SQLITE_DONE) return std::nullopt;
  const auto rowsDigest = hash.finish();
  if (!rowsDigest) return std::nullopt;
  digest.rowsDigest = *rowsDigest;
  return digest;
}

// Whether the digests show the table `name` to be the same in both guides.
bool digestsAgree(const DataDigest& one, const DataDigest& other, const std::string& name) {
  const auto find = [&name](const DataDigest& digest) -> const TableDigest* {
    for (const TableDigest& table : digest.tables) {
      if (table.name == name) return &table;
    }
    return nullptr;
  };
  const TableDigest* a = find(one);
  const TableDigest* b = find(other);
  return a != nullptr && b != nullptr && *a == *b;
}

// Compares the rows of `table` (columns `columns`) in the order the table keeps them.
DataComparison compareRows(sqlite3* one, sqlite3* other, const std::string& table,
                           const std::vector<std::string>& columns, const Names& names) {
  const std::string sql = rowsOf(table);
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

DataDigest digestGuideData(platform::DatabaseQueue& guide, std::stop_token stop) {
  DataDigest digest;
  try {
    guide.inDatabase([&](platform::Database& db) {
      const auto tables = tablesOf(db.handle());
      if (!tables) return;
      for (const auto& [name, columns] : *tables) {
        std::optional<TableDigest> table = digestTable(db.handle(), name, columns, stop);
        if (!table) return;
        digest.tables.push_back(std::move(*table));
      }
      digest.whole = true;
    });
  } catch (const std::bad_alloc&) {
    // Not whole: the reading in step says what it finds (and runs out of memory as it does).
    digest.whole = false;
  }
  return digest;
}

DataComparison compareGuideData(platform::DatabaseQueue& one, platform::DatabaseQueue& other,
                                const Names& names) {
  DataDigest ofOne;
  DataDigest ofOther;
  {
    std::jthread reading([&] { ofOne = digestGuideData(one); });
    ofOther = digestGuideData(other);
  }
  return compareGuideData(one, other, names, ofOne, ofOther);
}

DataComparison compareGuideData(platform::DatabaseQueue& one, platform::DatabaseQueue& other,
                                const Names& names, const DataDigest& ofOne,
                                const DataDigest& ofOther) {
  if (ofOne.whole && ofOther.whole && ofOne.tables == ofOther.tables) {
    return outcome(Kind::same);
  }
  // Read again in step, but for the tables whose digests agree: that says the first difference,
  // or what does not read, as a reading of every table in step would.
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
        if (!digestsAgree(ofOne, ofOther, x->first)) {
          result = compareRows(a, b, x->first, x->second, names);
          if (!result.same()) return;
        }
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
