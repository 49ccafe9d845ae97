// The order of the discover list's rows: the province's promotions with a campaign after every
// second one, and the campaigns left over at the end.
//
// With promotions P0..P4 and campaigns A0..A2: P0 P1 A0 P2 P3 A1 P4 A2; with one of each: P0 A0;
// with no promotions, the campaigns alone.
// Thread contract: a pure function; any thread.
#pragma once

#include <cstddef>
#include <vector>

struct DiscoverRow {
  enum class Kind { promo, ad };
  Kind kind = Kind::promo;
  size_t index = 0;  // into the promotions or the campaigns

  bool operator==(const DiscoverRow&) const = default;
};

std::vector<DiscoverRow> discoverRows(size_t promos, size_t ads);
