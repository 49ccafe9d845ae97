/*
 * Tests NSNumberFormatter's positive format. 0s before the point set the minimum integer digits,
 * 0s after it set fixed fraction digits, and # allows none. Rounding is half to even: 7.5 gives
 * 08, 6.5 gives 06, 0.125 gives 0.12.
 */
#include "platform/foundation/NSNumberFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using platform::NSNumberFormatter;

TEST(NSNumberFormatterTest, WritesByItsPositiveFormat) {
  struct Case {
    const char* format;
    double value;
    const char* text;
  };
  // -0.001 rounds to 0.00 with no minus sign, and the empty default format writes whole numbers,
  // so 3.4 gives 3.
  const Case cases[] = {
      {"01", 5, "05"},
      {"01", 50, "50"},
      {"01", 7.5, "08"},
      {"01", 6.5, "06"},
      {"01", 123, "123"},
      {"0.00", 2.5, "2.50"},
      {"0.00", 12.5, "12.50"},
      {"0.00", 3, "3.00"},
      {"0.00", 0.5, "0.50"},
      {"0.00", 1234567, "1234567.00"},
      {"0.00", 12.999, "13.00"},
      {"0.00", 0.125, "0.12"},
      {"0.00", -1.5, "-1.50"},
      {"0.00", -0.001, "0.00"},
      {"00", 0, "00"},
      {"", 3.4, "3"},
      {"#", 0, "0"},
      {"#", 42.5, "42"},
      {"#0.0", 0.25, "0.2"},
      {"#.00", 0.5, ".50"},
  };
  for (const Case& c : cases) {
    NSNumberFormatter fmt;
    if (*c.format) fmt.setPositiveFormat(c.format);
    EXPECT_EQ(fmt.stringFromNumber(c.value).value_or("(none)"), c.text)
        << c.format << " " << c.value;
  }
}

TEST(NSNumberFormatterTest, RefusesWhatItDoesNotModel) {
  NSNumberFormatter fmt;
  fmt.setPositiveFormat("0.00");
  EXPECT_FALSE(fmt.stringFromNumber(std::nan("")));
  EXPECT_FALSE(fmt.stringFromNumber(std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(fmt.stringFromNumber(-std::numeric_limits<double>::infinity()));
  fmt.setDecimalSeparator(",");
  EXPECT_EQ(fmt.stringFromNumber(1.5), "1,50");
  EXPECT_EQ(fmt.stringFromNumber(7.25), "7,25");
  // Grouping, a digit other than 0, # after 0, optional fraction digits, literal text and percent
  // all throw, and each refusal keeps the previous format.
  for (const char* format : {"#,##0.00", "05", "0#", "0.0#", "0.00 €", "0%"}) {
    EXPECT_THROW(fmt.setPositiveFormat(format), std::invalid_argument) << format;
  }
  EXPECT_EQ(fmt.positiveFormat(), "0.00");
}

}  // namespace
