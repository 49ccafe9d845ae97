// Name search: places in order of initial, closeness of their name to the term, search name.
#include <algorithm>
#include <limits>

#include "database/EditDistance.h"
#include "database/Restaurants.h"
#include "database/RestaurantsInternal.h"
#include "database/SearchText.h"

using namespace restaurants_detail;

std::vector<std::pair<int64_t, std::string>> Restaurants::searchByName(const IdSet& ids,
                                                                       std::string_view term) {
  // When the place table is loaded it answers the search, and the statements below are not used.
  if (auto table = currentPlaceTable()) return table->searchByName(ids, term);
  return searchByNameWithStatements(ids, term);
}

std::vector<std::pair<int64_t, std::string>> Restaurants::searchByNameWithStatements(
    const IdSet& ids, std::string_view term) {
  std::vector<std::pair<int64_t, std::string>> result;
  struct Item {
    int64_t id;
    std::shared_ptr<const SearchNameEntry> entry;
    std::shared_ptr<const NameEntry> name;
    double score;
  };
  std::vector<Item> items;
  items.reserve(ids.size());
  std::vector<int64_t> missing;
  // Generation, path and reader are copied under the exclusion so that the names can be read
  // without it; the generation then decides whether what was read may be cached.
  uint64_t generation = 0;
  std::string path;
  std::shared_ptr<platform::DatabaseQueue> reader;
  {
    std::lock_guard lock(mutex_);
    if (!dbq_) return result;
    generation = generation_;
    path = databasePath_;
    reader = workerReader_;
    for (int64_t id : ids) {
      auto it = searchNameCache_.find(id);
      // Ids without a cached search name are read below. A cached one whose display name is not
      // cached gets a null name and scores infinity.
      if (it == searchNameCache_.end()) {
        missing.push_back(id);
        continue;
      }
      auto named = nameCache_.find(id);
      items.push_back({id, it->second, named == nameCache_.end() ? nullptr : named->second, 0});
    }
  }

  if (!missing.empty()) {
    // The names are read apart from the screens' connection (and outside the exclusion): a
    // search that reads thousands of them does not hold up the screens' statements.
    const std::string sql = guide_statements::placeNames(missing);
    std::vector<std::pair<int64_t, std::shared_ptr<const NameEntry>>> names;
    std::vector<Item> found;
    auto read = [&](platform::Database& db) {
      auto rows = db.executeQuery(sql);
      if (!rows) return;
      while (rows->next()) {
        const int64_t id = rows->longLongIntForColumn(0);
        std::shared_ptr<NameEntry> name;
        // Without a display name no NameEntry is made, and the null pointer makes the cache step
        // erase any old name for that id.
        if (std::optional<std::string> text = rows->stringForColumn(2)) {
          name = std::make_shared<NameEntry>();
          name->lower = search_text::lowercased(*text);
          name->scalars = editDistanceScalars(*text);
          name->name = std::move(*text);
        }
        names.emplace_back(id, name);
        std::optional<std::string> searchName = rows->stringForColumn(1);
        // An id without a search name is neither cached nor returned, so it is missing from this
        // result.
        if (!searchName || searchName->empty()) continue;  // looked up again next time
        auto entry = std::make_shared<SearchNameEntry>();
        entry->initial = search_text::initialOf(*searchName);
        entry->searchName = std::move(*searchName);
        found.push_back({id, std::move(entry), std::move(name), 0});
      }
    };
    inWorkerReader(generation, path, std::move(reader), read);
    {
      std::lock_guard lock(mutex_);
      // Names of another guide than the one in use are not kept.
      if (generation_ == generation) {
        for (auto& [id, name] : names) {
          if (name) {
            nameCache_[id] = name;
          } else {
            nameCache_.erase(id);
          }
        }
        for (const Item& item : found) searchNameCache_[item.id] = item.entry;
      }
    }
    items.insert(items.end(), std::make_move_iterator(found.begin()),
                 std::make_move_iterator(found.end()));
  }

  // With no term, only the search name and then the id set the order.
  if (term.empty()) {
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      // Text order (TextOrder.h), then the identifier.
      if (int c = a.entry->searchName.compare(b.entry->searchName); c != 0) return c < 0;
      return a.id < b.id;
    });
  } else {
    const std::string lowerTerm = search_text::lowercased(term);
    const EditDistanceFrom distance(editDistanceScalars(term));
    for (Item& item : items) {
      // A place without a display name sorts after every scored place that has the same initial.
      if (!item.name) {
        item.score = std::numeric_limits<double>::infinity();
        continue;
      }
      // A lower-cased name that contains the lower-cased term scores 0, ahead of any name that
      // only comes close. Otherwise the score is the edit distance from the term to the name's
      // scalars.
      item.score = search_text::contains(item.name->lower, lowerTerm)
                       ? 0.0
                       : static_cast<double>(distance.to(item.name->scalars));
    }
    // Places are ordered by initial first, so the score ranks places only within one initial; the
    // id at the end keeps equal names in a fixed order.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      if (int c = a.entry->initial.compare(b.entry->initial); c != 0) return c < 0;
      if (a.score != b.score) return a.score < b.score;
      if (int c = a.entry->searchName.compare(b.entry->searchName); c != 0) return c < 0;
      return a.id < b.id;
    });
  }

  result.reserve(items.size());
  for (const Item& item : items) result.emplace_back(item.id, item.entry->initial);
  return result;
}
