/*
 * Loads a lookup table's names lazily through the guide queue and answers lookups from that map.
 */
#include "database/LocalizableTable.h"

#include "database/GuideStatements.h"

void LocalizableTable::load() {
  // An empty map counts as not loaded. A table whose names are all NULL therefore stays empty and
  // queries again on every lookup.
  if (!contents_.empty() || !dbq_) return;
  const bool spanish = lang_ == "es";
  dbq_->inDatabase([&](platform::Database& db) {
    // A guide without this table leaves the map empty.
    if (!db.tableExists(tableName_)) return;
    auto rows = db.executeQuery(guide_statements::lookupNames(tableName_));
    if (!rows) return;
    const int idColumn = rows->columnIndex("id");
    const int nameColumn = rows->columnIndex(spanish ? "name" : "name_en");
    while (rows->next()) {
      const int64_t id = rows->longLongIntForColumn(idColumn);
      std::optional<std::string> name = rows->stringForColumn(nameColumn);
      if (name) {
        // When an identifier repeats, the later row wins; a later NULL erases an earlier name.
        contents_.insert_or_assign(id, LookupName(std::move(*name)));
      } else {
        contents_.erase(id);
      }
    }
  });
}

std::optional<std::string> LocalizableTable::name(int64_t id) {
  if (std::optional<LookupName> shared = sharedName(id)) return shared->str();
  return std::nullopt;
}

std::optional<LookupName> LocalizableTable::sharedName(int64_t id) {
  if (contents_.empty()) {
    if (!dbq_) return std::nullopt;
    // This goes through inDatabase, so sharedName and name must not be called inside a block on
    // the same connection.
    load();
  }
  auto it = contents_.find(id);
  if (it == contents_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> LocalizableTable::loadedName(int64_t id) const {
  auto it = contents_.find(id);
  if (it == contents_.end()) return std::nullopt;
  return it->second.str();
}

std::map<int64_t, std::string> LocalizableTable::contents() const {
  std::map<int64_t, std::string> names;
  for (const auto& [id, name] : contents_) names.emplace(id, name.str());
  return names;
}
