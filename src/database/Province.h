// One province of the guide with its municipalities and places, built when the guide opens.
//
// The database object publishes provinces as shared immutable objects: a reload or a change of
// language replaces the objects it hands out instead of changing them, so a holder never sees
// one change under it; ask the database object again for the current ones.
// Thread contract: immutable once published; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Province final {
 public:
  std::string name;                               // display name in the current language
  std::map<int64_t, std::string> municipalities;  // identifier to name
  std::vector<int64_t> restaurants;               // in the row order of the guide
  bool has_offers = false;
  bool has_promos = false;

  // Console form naming the class and its fields (the number of places, not the list).
  std::string description() const;
};
