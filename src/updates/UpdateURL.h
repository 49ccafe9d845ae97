// An update-info address with its priority: the update server's (priority 100) or a local
// update server's (the priority its announcement claims).
//
// Two values are equal when their addresses and priorities are; the hash is that of the
// address's absolute text, one blank and the priority in decimal.
// Thread contract: a value; any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/foundation/NSURL.h"

struct UpdateURL {
  platform::NSURL url;
  int64_t priority = 0;

  bool operator==(const UpdateURL& other) const {
    return url == other.url && priority == other.priority;
  }
};

template <>
struct std::hash<UpdateURL> {
  size_t operator()(const UpdateURL& value) const {
    return std::hash<std::string>()(value.url.absoluteString() + " " +
                                    std::to_string(value.priority));
  }
};
