#include "database/Filters.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr int64_t kMaxLegacyRank = 1 << 16;

// A number without a fraction as that integer; anything else (a Boolean, a text, a fraction)
// as nothing.
std::optional<int64_t> integerValue(const platform::PlistValue& value) {
  if (value.isInteger()) return value.asInt();
  if (value.isReal()) {
    const double d = value.asDouble();
    if (std::isfinite(d) && std::trunc(d) == d && d >= -9.2e18 && d <= 9.2e18) {
      return static_cast<int64_t>(d);
    }
  }
  return std::nullopt;
}

// The set of the integers of an array whose every element is an integer; empty otherwise.
std::set<int64_t> integerSet(const platform::PlistDictionary& dictionary, const std::string& key) {
  auto it = dictionary.find(key);
  if (it == dictionary.end() || !it->second.isArray()) return {};
  std::set<int64_t> out;
  for (const platform::PlistValue& element : it->second.asArray()) {
    std::optional<int64_t> n = integerValue(element);
    if (!n) return {};
    out.insert(*n);
  }
  return out;
}

platform::PlistArray integerArray(const std::set<int64_t>& values) {
  platform::PlistArray out;
  out.reserve(values.size());
  for (int64_t v : values) out.emplace_back(v);
  return out;
}

}  // namespace

platform::PlistDictionary Filters::asDictionary() const {
  return {{"municipalities", integerArray(municipalities)},
          {"cuisines", integerArray(cuisines)},
          {"prices", integerArray(prices)}};
}

void Filters::setFromDictionary(const platform::PlistDictionary& dictionary) {
  municipalities = integerSet(dictionary, "municipalities");
  cuisines = integerSet(dictionary, "cuisines");
  prices = integerSet(dictionary, "prices");
  auto legacy = dictionary.find("price_rank");
  if (legacy == dictionary.end()) return;
  std::optional<int64_t> n = integerValue(legacy->second);
  if (!n) return;
  prices.clear();
  // Price-rank identifiers are few; a wild stored value must not make the loop run for ages.
  const int64_t end = std::min<int64_t>(*n, kMaxLegacyRank);
  for (int64_t rank = 2; rank < end; ++rank) prices.insert(rank);
}
