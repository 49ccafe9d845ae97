/*
 * Builds the place table and answers its queries. build sorts the sources by identifier and keeps
 * one per identifier, ranks initials and search names once, then lays out one Row per place whose
 * cuisines, display name and municipality point into shared flat arrays by index. Every lookup
 * relies on rows_ ascending by identifier: find and names search it, and restaurantIds marks row
 * indices in a bit set and reads them back already in identifier order.
 */
#include "database/PlaceTable.h"

#include <algorithm>
#include <limits>
#include <map>
#include <span>

#include "database/EditDistance.h"
#include "database/SearchText.h"
#include "database/TextOrder.h"

std::shared_ptr<const PlaceTable> PlaceTable::build(std::vector<Source> places,
                                                    const PlaceCuisines& cuisines,
                                                    uint64_t generation,
                                                    std::optional<OfferTable> offers) {
  auto table = std::make_shared<PlaceTable>(Private{}, generation);
  table->offers_ = std::move(offers);
  // Sorting, then removing neighbours with equal identifiers, leaves one source per identifier, so
  // rows_ ascends strictly, as find's binary search needs.
  std::sort(places.begin(), places.end(),
            [](const Source& a, const Source& b) { return a.id < b.id; });
  places.erase(std::unique(places.begin(), places.end(),
                           [](const Source& a, const Source& b) { return a.id == b.id; }),
               places.end());

  // Search names and initials, ranked in text order.
  std::vector<std::string> initials(places.size());
  std::map<std::string, uint32_t> initialRanks;
  std::vector<uint32_t> byName;
  for (uint32_t i = 0; i < places.size(); ++i) {
    const auto& searchName = places[i].searchName;
    if (!searchName || searchName->empty()) continue;
    initials[i] = search_text::initialOf(*searchName);
    initialRanks.emplace(initials[i], 0);
    byName.push_back(i);
  }
  // std::map keeps the distinct initials in std::string order, and this loop numbers them in that
  // order, so initials_[rank] gives the initial back and comparing ranks compares initials.
  for (auto& [initial, rank] : initialRanks) {
    rank = static_cast<uint32_t>(table->initials_.size());
    table->initials_.push_back(initial);
  }
  std::sort(byName.begin(), byName.end(), [&](uint32_t a, uint32_t b) {
    return textLess(*places[a].searchName, *places[b].searchName);
  });
  std::vector<uint32_t> nameRanks(places.size(), 0);
  // Equal names share the rank of the first of their run, and the next name takes its own
  // position: sorted names a, a, b get ranks 0, 0, 2.
  for (size_t k = 0; k < byName.size(); ++k) {
    const bool same = k > 0 && *places[byName[k]].searchName == *places[byName[k - 1]].searchName;
    nameRanks[byName[k]] = same ? nameRanks[byName[k - 1]] : static_cast<uint32_t>(k);
  }

  table->rows_.reserve(places.size());
  for (uint32_t i = 0; i < places.size(); ++i) {
    Source& place = places[i];
    Row row;
    row.id = place.id;
    row.hasPriceRank = place.priceRank.has_value();
    row.priceRank = place.priceRank.value_or(0);
    row.inService = place.inService;
    row.cuisinesBegin = static_cast<uint32_t>(table->cuisines_.size());
    // The place's cuisines are copied into the table's own array in the order of() returns them,
    // and the row keeps their bounds.
    const std::span<const int64_t> own = cuisines.of(place.id);
    table->cuisines_.insert(table->cuisines_.end(), own.begin(), own.end());
    row.cuisinesEnd = static_cast<uint32_t>(table->cuisines_.size());
    if (place.searchName && !place.searchName->empty()) {
      row.initialRank = initialRanks.at(initials[i]);
      row.nameRank = nameRanks[i];
    }
    if (place.name) {
      row.name = static_cast<uint32_t>(table->names_.size());
      table->names_.push_back(
          {*place.name, search_text::lowercased(*place.name), editDistanceScalars(*place.name)});
    }
    if (place.municipality) {
      // The row's index is taken before push_back, and rows are added in ascending order, so each
      // municipality's list ascends too.
      table->byMunicipality_[*place.municipality].push_back(
          static_cast<uint32_t>(table->rows_.size()));
    }
    table->rows_.push_back(row);
    if (place.latitude && place.longitude) {
      table->locations_.push_back({*place.latitude, *place.longitude, place.id});
    }
  }
  return table;
}

const PlaceTable::Row* PlaceTable::find(int64_t id) const {
  auto at = std::lower_bound(rows_.begin(), rows_.end(), id,
                             [](const Row& row, int64_t value) { return row.id < value; });
  return at != rows_.end() && at->id == id ? &*at : nullptr;
}

std::optional<std::string_view> PlaceTable::name(int64_t id) const {
  const Row* row = find(id);
  if (row == nullptr || row->name == kNone) return std::nullopt;
  return names_[row->name].display;
}

std::vector<std::string_view> PlaceTable::names(std::span<const int64_t> ids) const {
  std::vector<std::string_view> out;
  out.reserve(ids.size());
  size_t from = 0;  // no row before it holds an identifier after the last one looked up
  for (int64_t id : ids) {
    // Every row before from holds an identifier below the last one looked up. When the row just
    // before from is not below this one, that bound no longer helps, and the search restarts at
    // row 0.
    if (from > 0 && rows_[from - 1].id >= id) from = 0;  // not ascending: from the start
    // Galloping from where the last one was found: steps that double, then a binary search
    // within the last step, so a walk over ascending identifiers costs the table once.
    size_t low = from, step = 1;
    // Example: with from at 0 and the target at row 5, rows 0 and 2 are below it, so low becomes 1
    // and then 3 with step 4. Row 6 is not below it, so the binary search covers rows 3 to 6.
    while (low + step < rows_.size() && rows_[low + step - 1].id < id) {
      low += step;
      step *= 2;
    }
    const auto end = rows_.begin() + std::ptrdiff_t(std::min(rows_.size(), low + step));
    const auto at = std::lower_bound(rows_.begin() + std::ptrdiff_t(low), end, id,
                                     [](const Row& row, int64_t value) { return row.id < value; });
    from = size_t(at - rows_.begin());
    const bool named = at != rows_.end() && at->id == id && at->name != kNone;
    out.emplace_back(named ? std::string_view(names_[at->name].display) : std::string_view());
  }
  return out;
}

void PlaceTable::eachNamedPlace(const std::function<void(int64_t, std::string_view)>& visit) const {
  for (const Row& row : rows_) {
    if (row.name != kNone) visit(row.id, names_[row.name].display);
  }
}

IdSet PlaceTable::restaurantIds(const Filters& filters, bool hideClosed) const {
  // The rows of the chosen municipalities are marked in a bit set over the table, then read in
  // row order, which is identifier order: the answer needs no sorting.
  std::vector<uint64_t> marked((rows_.size() + 63) / 64, 0);
  // With no municipality chosen nothing is marked, so the answer is empty; a municipality named
  // twice only sets the same bits again.
  for (int64_t municipality : filters.municipalities) {
    auto places = byMunicipality_.find(municipality);
    if (places == byMunicipality_.end()) continue;
    for (uint32_t index : places->second) marked[index / 64] |= uint64_t{1} << (index % 64);
  }
  // std::binary_search needs these ascending, so they rely on the filters' sets iterating in
  // ascending order.
  const std::vector<int64_t> prices(filters.prices.begin(), filters.prices.end());
  const std::vector<int64_t> wanted(filters.cuisines.begin(), filters.cuisines.end());
  std::vector<int64_t> out;
  for (size_t word = 0; word < marked.size(); ++word) {
    // bits &= bits - 1 clears the lowest set bit, and ctz gives its position: word 1 holding
    // 0b1010 yields rows 65 then 67, in ascending order.
    for (uint64_t bits = marked[word]; bits != 0; bits &= bits - 1) {
      const Row& row = rows_[word * 64 + static_cast<size_t>(__builtin_ctzll(bits))];
      if (hideClosed && !row.inService) continue;
      // When prices are chosen, a place without a price rank is left out.
      if (!prices.empty() &&
          (!row.hasPriceRank || !std::binary_search(prices.begin(), prices.end(), row.priceRank))) {
        continue;
      }
      if (!wanted.empty()) {
        const bool shares = std::any_of(
            cuisines_.begin() + row.cuisinesBegin, cuisines_.begin() + row.cuisinesEnd,
            [&](int64_t c) { return std::binary_search(wanted.begin(), wanted.end(), c); });
        if (!shares) continue;
      }
      out.push_back(row.id);
    }
  }
  return IdSet::fromAscending(std::move(out));
}

std::vector<std::pair<int64_t, std::string>> PlaceTable::searchByName(const IdSet& ids,
                                                                      std::string_view term) const {
  struct Item {
    const Row* row;
    int score;
  };
  std::vector<Item> items;
  items.reserve(ids.size());
  for (int64_t id : ids) {
    const Row* row = find(id);
    // Identifiers the table does not hold, and places without a search name, are dropped here.
    if (row && row->initialRank != kNone) items.push_back({row, 0});
  }
  if (term.empty()) {
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      if (a.row->nameRank != b.row->nameRank) return a.row->nameRank < b.row->nameRank;
      return a.row->id < b.row->id;
    });
  } else {
    const std::string lowerTerm = search_text::lowercased(term);
    const EditDistanceFrom distance(editDistanceScalars(term));
    for (Item& item : items) {
      // A place with a search name but no display name cannot be compared with the term, so it
      // sorts after every scored place of its initial.
      if (item.row->name == kNone) {
        item.score = std::numeric_limits<int>::max();
        continue;
      }
      const Name& name = names_[item.row->name];
      item.score = search_text::contains(name.lower, lowerTerm) ? 0 : distance.to(name.scalars);
    }
    // The initial comes first, so a place whose name holds the term still follows every place with
    // an earlier initial; within one initial, a score of 0 beats any edit distance.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      if (a.row->initialRank != b.row->initialRank) return a.row->initialRank < b.row->initialRank;
      if (a.score != b.score) return a.score < b.score;
      if (a.row->nameRank != b.row->nameRank) return a.row->nameRank < b.row->nameRank;
      return a.row->id < b.row->id;
    });
  }
  std::vector<std::pair<int64_t, std::string>> result;
  result.reserve(items.size());
  for (const Item& item : items)
    result.emplace_back(item.row->id, initials_[item.row->initialRank]);
  return result;
}
