#include "platform/foundation/NSNumberFormatter.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

using platform::NSNumberFormatter;

TEST(NSNumberFormatterTest, PlainPatternsFixTheDigits) {
  struct Case {
    const char* format;
    double number;
    std::optional<std::string> text;
  } cases[] = {
      {"0.00", 12.5, "12.50"},     {"0.00", 3, "3.00"},
      {"0.00", 0.5, "0.50"},       {"0.00", 1234567, "1234567.00"},
      {"0.00", 12.999, "13.00"},   {"0.00", 0.125, "0.12"},
      {"0.00", -2.5, "-2.50"},     {"01", 5, "05"},
      {"01", 123, "123"},          {"#", 0, "0"},
      {"0.00", NAN, std::nullopt}, {"0.00", INFINITY, std::nullopt},
  };
  for (const Case& c : cases) {
    NSNumberFormatter f;
    f.setPositiveFormat(c.format);
    EXPECT_EQ(f.stringFromNumber(c.number), c.text) << c.format << " " << c.number;
  }
}

TEST(NSNumberFormatterTest, TheLocalesDecimalSeparator) {
  NSNumberFormatter f;
  f.setPositiveFormat("0.00");
  f.setDecimalSeparator(",");
  EXPECT_EQ(f.stringFromNumber(7.25), "7,25");
}

}  // namespace
