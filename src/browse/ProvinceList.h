// The rows of the province chooser: every province of the guide in name order (the platform's
// order of names, NameOrder.h) with its name and number of places.
//
// A value: the chooser keeps the list it loaded and counts and shows its rows from it, so a
// guide reloaded meanwhile never makes it read past its end; it loads a new one when the guide
// reloads.
// Thread contract: a value; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/Province.h"

class ProvinceList final {
 public:
  struct Entry {
    int64_t id = 0;
    std::string name;
    size_t places = 0;
  };

  ProvinceList() = default;
  explicit ProvinceList(const std::map<int64_t, std::shared_ptr<const Province>>& provinces);

  size_t size() const { return entries_.size(); }
  // The entry of a row, or nothing past the end.
  std::optional<Entry> at(size_t row) const;
  std::vector<int64_t> ids() const;

 private:
  std::vector<Entry> entries_;
};
