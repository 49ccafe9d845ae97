// The user's filter selection: chosen municipalities, cuisines and price ranks.
//
// A shared object (holders reference one instance; make a copy for an independent selection),
// kept in the user defaults under "filters" in its dictionary form.
// Thread contract: no lock of its own; its owner (the search screen) uses it on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "platform/foundation/PropertyList.h"

class Filters final {
 public:
  std::set<int64_t> municipalities;  // empty: the whole current province (to the search screen)
  std::set<int64_t> cuisines;        // empty: no cuisine filter
  std::set<int64_t> prices;          // empty: no price filter

  // A new object holding the same three sets.
  std::shared_ptr<Filters> copy() const { return std::make_shared<Filters>(*this); }

  bool operator==(const Filters&) const = default;

  // True exactly when all three sets are empty.
  bool isEmpty() const { return municipalities.empty() && cuisines.empty() && prices.empty(); }

  // {"municipalities": [...], "cuisines": [...], "prices": [...]}, arrays of integers.
  platform::PlistDictionary asDictionary() const;

  // Replaces the three sets with the integer arrays of the dictionary: a key whose value is not
  // an array of integers (a number without a fraction counts as an integer; a Boolean does not)
  // gives an empty set. The older key "price_rank" holding an integer n then replaces the price
  // set with the ranks 2 to n - 1 (empty when n < 3). Other keys are ignored.
  void setFromDictionary(const platform::PlistDictionary& dictionary);
};
