// Fills the settings as a person could: a text under one key of the person's room, as long as
// leaves exactly the bytes asked for of that room (NSUserDefaults::kPersonRoomBytes), measured
// on the file the store wrote.
// Thread contract: the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/foundation/NSUserDefaults.h"

namespace test {

// Stores under `key` a text of ASCII letters that leaves `left` bytes of the person's room.
// REQUIRES: the room holds more than `left` bytes without `key`.
inline void fillPersonRoom(platform::NSUserDefaults& defaults, const std::string& key,
                           size_t left) {
  using platform::NSUserDefaults;
  ASSERT_EQ(defaults.setString(key, ""), NSUserDefaults::SetResult::stored);
  const auto target = static_cast<int64_t>(NSUserDefaults::kPersonRoomBytes - left);
  int64_t length = 0;
  // The file grows by one byte a letter once the sizes of its counts and offsets are settled:
  // a first step stops short of the target (they grow with it), the next ones reach it.
  for (int step = 0; step < 8; ++step) {
    const auto size = static_cast<int64_t>(std::filesystem::file_size(defaults.filePath()));
    if (size == target) return;
    length += target - size - (step == 0 ? 64 : 0);
    ASSERT_GE(length, 0);
    ASSERT_EQ(defaults.setString(key, std::string(static_cast<size_t>(length), 'a')),
              NSUserDefaults::SetResult::stored);
  }
  FAIL() << "the settings could not be filled to " << left << " bytes of their room";
}

}  // namespace test
