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
  if (auto table = currentPlaceTable()) return table->searchByName(ids, term);
  std::lock_guard lock(mutex_);
  std::vector<std::pair<int64_t, std::string>> result;
  if (!dbq_) return result;

  struct Item {
    int64_t id;
    const SearchNameEntry* entry;
    double score;
  };
  std::vector<Item> items;
  items.reserve(ids.size());
  std::vector<int64_t> missing;
  for (int64_t id : ids) {
    auto it = searchNameCache_.find(id);
    if (it != searchNameCache_.end()) {
      items.push_back({id, it->second.get(), 0});
    } else {
      missing.push_back(id);
    }
  }

  if (!missing.empty()) {
    std::string sql = "SELECT id,search_name,name FROM restaurants WHERE (id IN (";
    for (size_t i = 0; i < missing.size(); ++i) {
      if (i > 0) sql += ',';
      sql += std::to_string(missing[i]);
    }
    sql += "))";
    inGuide([&](platform::Database& db) {
      auto rows = db.executeQuery(sql);
      if (!rows) return;
      while (rows->next()) {
        const int64_t id = rows->longLongIntForColumn(0);
        if (std::optional<std::string> name = rows->stringForColumn(2)) {
          auto entry = std::make_unique<NameEntry>();
          entry->name = std::move(*name);
          nameCache_[id] = std::move(entry);
        } else {
          nameCache_.erase(id);
        }
        std::optional<std::string> searchName = rows->stringForColumn(1);
        if (!searchName || searchName->empty()) continue;  // looked up again next time
        auto entry = std::make_unique<SearchNameEntry>();
        entry->initial = search_text::initialOf(*searchName);
        entry->searchName = std::move(*searchName);
        items.push_back({id, entry.get(), 0});
        searchNameCache_[id] = std::move(entry);
      }
    });
  }

  if (term.empty()) {
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      // Text order (TextOrder.h), then the identifier.
      if (int c = a.entry->searchName.compare(b.entry->searchName); c != 0) return c < 0;
      return a.id < b.id;
    });
  } else {
    const std::string lowerTerm = search_text::lowercased(term);
    const EditDistanceFrom distance(search_text::codePoints(term));
    for (Item& item : items) {
      auto named = nameCache_.find(item.id);
      if (named == nameCache_.end()) {
        item.score = std::numeric_limits<double>::infinity();
        continue;
      }
      NameEntry& name = *named->second;
      if (!name.prepared) {
        name.lower = search_text::lowercased(name.name);
        name.scalars = search_text::codePoints(name.name);
        name.prepared = true;
      }
      item.score = name.lower.find(lowerTerm) != std::string::npos
                       ? 0.0
                       : static_cast<double>(distance.to(name.scalars));
    }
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
