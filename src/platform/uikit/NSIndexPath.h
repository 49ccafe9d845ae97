// A row's address in a table: a section and a row within it.
//
// Models the platform's two-level index path as used by tables. Ordered by section, then row.
// Thread contract: a plain value; any thread.
#pragma once

#include <compare>
#include <string>

namespace platform {

struct NSIndexPath {
  int section = 0;
  int row = 0;

  static NSIndexPath indexPathForRow(int row, int section) { return {section, row}; }

  auto operator<=>(const NSIndexPath&) const = default;
  // "[section,row]", e.g. "[0,3]".
  std::string toString() const {
    return "[" + std::to_string(section) + "," + std::to_string(row) + "]";
  }
};

}  // namespace platform
