#include "database/TextOrder.h"

#include <gtest/gtest.h>

namespace {

using Text = std::optional<std::string>;

struct Case {
  Text a;
  Text b;
  bool differs;
  bool less;
};

TEST(TextOrder, OptionalTextComparisons) {
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, false},
      {std::nullopt, "", true, true},
      {"", std::nullopt, true, false},
      {"x", std::nullopt, true, false},
      {std::nullopt, "x", true, true},
      {"", "", false, false},
      {"abc", "abc", false, false},
      {"ab", "abc", true, true},  // a proper prefix comes first
      {"abc", "ab", true, false},
      {"Z", "a", true, true},       // code point order, not dictionary order
      {"z", "é", true, true},       // U+007A before U+00E9
      {"é", "😀", true, true},       // a three-byte form before a four-byte one
      {"\uFFFF", "😀", true, true},  // UTF-8 byte order is code point order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a.value_or("<absent>") + " / " + c.b.value_or("<absent>"));
    EXPECT_EQ(optionalTextDiffers(c.a, c.b), c.differs);
    EXPECT_EQ(optionalTextLess(c.a, c.b), c.less);
  }
}

}  // namespace
