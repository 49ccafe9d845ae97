/*
 * Checks that platform::equalsIgnoringCase calls two texts equal only when they differ in the case
 * of ASCII letters, so characters 32 apart that are not letters and non-ASCII letters differ.
 */
#include "platform/foundation/AsciiCase.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiCase, OnlyTheCaseOfAsciiLettersIsIgnored) {
  struct Case {
    const char *a, *b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"name", "NAME", true},
      {"Restaurant_ID", "restaurant_id", true},
      {"yes", "YES", true},
      {"name", "names", false},
      {"a1_", "A1_", true},
      {"[", "{", false},                // not letters, though 32 apart
      {"\xC3\x81", "\xC3\xA1", false},  // "Á" and "á": not ASCII
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " " << c.b;
    // Each pair is tried both ways round, so a comparison that folds only one side fails.
    EXPECT_EQ(platform::equalsIgnoringCase(c.b, c.a), c.equal) << c.b << " " << c.a;
  }
}

}  // namespace
