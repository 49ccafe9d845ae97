// How the filters sheet tells the search screen that the filters changed.
//
// Called on the main thread after each change, with the very Filters object the screen handed
// the sheet (the screen's own lastFilters), already changed.
// Thread contract: main thread only.
#pragma once

#include <memory>

#include "database/Filters.h"

class FiltersDelegate {
 public:
  virtual ~FiltersDelegate() = default;
  virtual void filtersChanged(const std::shared_ptr<Filters>& filters) = 0;
};
