/*
 * Checks that numberText prints six significant digits, drops trailing zeros and uses exponent
 * form at the extremes, as in 123456789 to "1.23457e+08" and 1e-5 to "1e-05".
 */
#include "platform/foundation/NumberText.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(NumberText, PrintsTheShortestFormOfSixSignificantDigits) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "-0"},
      {12, "12"},
      {0.5, "0.5"},
      {1.25, "1.25"},
      {-3.5, "-3.5"},
      {1.0 / 3, "0.333333"},
      {123456789, "1.23457e+08"},
      {1e-5, "1e-05"},
      {320.5, "320.5"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::numberText(c.value), c.text) << c.text;
}

}  // namespace
