// One advertising campaign with one of its pictures: what a campaign row or banner shows and the
// action a tap on it performs.
//
// The database object fills it from the guide's campaign tables; the link actions of this layer
// read its `type` and `value`. It lives here, with the link actions that take it, so that the
// shared views never reach up to the database.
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
