// The place table: a compact in-memory copy of the few columns of the guide's places that the
// filter query, the name search and the map's coordinates read, so that they answer (while a
// person types, when the map puts its pins) without a statement on the guide.
//
// Built once per opened guide (Restaurants::loadPlaceTable, off the main thread) from one read
// of the places (identifier, municipality, price rank, whether out of service, search name,
// display name, latitude and longitude) and the cuisines the database object already holds.
// It also answers the display names the offers list shows (Restaurants::offers), and owns the
// offer table read beside it (see OfferTable.h), which lives and goes with it.
// Everything the two queries compute per place is computed here once: the initial of the search
// name, the rank of the search name and of the initial in text order, the lower-cased display
// name and its scalar values for the edit distance.
// Its answers are the answers of Restaurants::restaurantIds, Restaurants::searchByName and
// Restaurants::locations over the same guide, pair for pair and in the same order (the ties
// those leave open broken by identifier in both).
// Thread contract: immutable once built; any thread. Building is a pure function of its input.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/Filters.h"
#include "database/IdSet.h"
#include "database/OfferTable.h"
#include "database/PlaceCuisines.h"
#include "database/ValueTypes.h"

class PlaceTable final {
 public:
  // One place as the guide holds it.
  struct Source {
    int64_t id = 0;
    std::optional<int64_t> municipality;  // county_id; nothing when NULL
    std::optional<int64_t> priceRank;     // price_rank_id; nothing when NULL
    bool inService = true;                // IFNULL(oof,0) != 1
    std::optional<std::string> searchName;
    std::optional<std::string> name;
    std::optional<double> latitude;  // latitud; nothing when NULL
    std::optional<double> longitude;
  };

  // `cuisines`: each place's cuisine identifiers (the database object's own table).
  // `generation`: the database object's count of guides installed when the rows were read.
  // `offers`: the guide's offers read in the same block; nothing when they could not be read.
  static std::shared_ptr<const PlaceTable> build(std::vector<Source> places,
                                                 const PlaceCuisines& cuisines, uint64_t generation,
                                                 std::optional<OfferTable> offers = std::nullopt);

  uint64_t generation() const { return generation_; }
  size_t size() const { return rows_.size(); }

  // The places of the filters' municipalities (none when that set is empty) whose price rank is
  // among the filters' prices and which have one of the filters' cuisines (each when that set is
  // not empty), leaving out places out of service when `hideClosed`.
  IdSet restaurantIds(const Filters& filters, bool hideClosed) const;

  // (identifier, initial) of the places among `ids` with a non-empty search name: by search
  // name without a term; with one by initial, then score (0 when the lower-cased name holds the
  // lower-cased term, else the edit distance of term and name; a place without a name last),
  // then search name; then by identifier.
  std::vector<std::pair<int64_t, std::string>> searchByName(const IdSet& ids,
                                                            std::string_view term) const;

  // The display name of the place (the guide's text as it is); nothing for a place the table
  // does not hold or one without a name.
  std::optional<std::string_view> name(int64_t id) const;
  // name() of each of `ids`, in their order ("" where it gives nothing); fastest when they
  // ascend (one walk of the table).
  std::vector<std::string_view> names(std::span<const int64_t> ids) const;

  // Calls `visit` with every place that has a display name and that name, by ascending
  // identifier; `namedPlaces()` says how many there are.
  void eachNamedPlace(const std::function<void(int64_t id, std::string_view name)>& visit) const;
  size_t namedPlaces() const { return names_.size(); }

  // The guide's offers, or nullptr when they were not read with the table.
  const OfferTable* offers() const { return offers_ ? &*offers_ : nullptr; }

  // The places with both coordinates, by ascending identifier.
  const std::vector<Location>& locations() const { return locations_; }

  struct Private {};
  PlaceTable(Private, uint64_t generation) : generation_(generation) {}

 private:
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Row {
    int64_t id = 0;
    int64_t priceRank = 0;
    bool hasPriceRank = false;
    bool inService = true;
    uint32_t cuisinesBegin = 0;  // into cuisines_
    uint32_t cuisinesEnd = 0;
    uint32_t initialRank = kNone;  // kNone: no search name (never listed)
    uint32_t nameRank = 0;         // rank of the search name in text order
    uint32_t name = kNone;         // into names_; kNone: no display name
  };
  struct Name {
    std::string display;
    std::string lower;
    std::u32string scalars;  // what the edit distance looks at (editDistanceScalars)
  };

  // The row of the identifier, or nullptr.
  const Row* find(int64_t id) const;

  uint64_t generation_;
  std::vector<Row> rows_;  // ascending by identifier
  std::vector<int64_t> cuisines_;
  std::vector<Name> names_;
  std::vector<std::string> initials_;                                  // by rank
  std::unordered_map<int64_t, std::vector<uint32_t>> byMunicipality_;  // rows, ascending
  std::vector<Location> locations_;
  std::optional<OfferTable> offers_;
};
