// The discover list's rows in short: "P0 P1 A0" (promotion 0, promotion 1, campaign 0).
// Header-only. Thread contract: a pure function; any thread.
#pragma once

#include <string>
#include <vector>

#include "browse/DiscoverRows.h"

namespace test {

inline std::string discoverRowsText(const std::vector<DiscoverRow>& rows) {
  std::string out;
  for (const DiscoverRow& row : rows) {
    if (!out.empty()) out += ' ';
    out += (row.kind == DiscoverRow::Kind::promo ? 'P' : 'A') + std::to_string(row.index);
  }
  return out;
}

}  // namespace test
