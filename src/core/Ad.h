// One advertising campaign with one of its pictures: what a campaign row or banner shows and the
// action a tap on it performs.
//
// The database object fills it from the guide's campaign tables; the shared views' link actions
// read its `type` and `value`. It lives below both, so neither reaches the other for it.
// Thread contract: a value; any thread.
#pragma once

#include <cstdint>
#include <string>

struct Ad {
  int64_t ad_id = 0;
  std::string type;  // the kind of action a tap triggers
  int64_t image_id = 0;
  std::string value;  // the action's argument in the current language

  bool operator==(const Ad&) const = default;
};
