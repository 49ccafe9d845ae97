/*
 * Interleaves the promotions with the campaigns in one pass, then appends the campaigns left over.
 */
#include "browse/DiscoverRows.h"

std::vector<DiscoverRow> discoverRows(size_t promos, size_t ads) {
  std::vector<DiscoverRow> rows;
  rows.reserve(promos + ads);
  size_t ad = 0;
  for (size_t i = 0; i < promos; ++i) {
    rows.push_back({DiscoverRow::Kind::promo, i});
    // Here i+1 counts the promotions pushed so far, so with i=1 A0 follows P1.
    if ((i + 1) % 2 == 0 && ad < ads) rows.push_back({DiscoverRow::Kind::ad, ad++});
  }
  for (; ad < ads; ++ad) rows.push_back({DiscoverRow::Kind::ad, ad});
  return rows;
}
