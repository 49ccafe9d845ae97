/*
 * Checks that readNumber accepts only an optional sign, digits and at most one point, and returns
 * nullopt for anything else. It does this under three LC_NUMERIC locales, so the result can't
 * follow the locale's decimal separator. It also checks that readInteger accepts exactly the int64
 * range and no fraction.
 */
#include "platform/foundation/NumberReading.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace platform {
namespace {

// An empty optional shows as "none", so one expected string covers both the value and its absence.
std::string show(std::optional<double> v) {
  if (!v) return "none";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g", *v);
  return buf;
}

TEST(NumberReading, ReadsAsTheDefaultFormatterInAnyLocale) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"12", "12"},      {"1.5", "1.5"},  {"-3", "-3"},   {"0.85", "0.85"},  {"-1.5", "-1.5"},
      {"+2", "2"},       {".5", "0.5"},   {"5.", "5"},    {"007", "7"},      {"-0", "-0"},
      {"1,5", "none"},   {"abc", "none"}, {"", "none"},   {"-", "none"},     {".", "none"},
      {"1.2.3", "none"}, {" 1", "none"},  {"1 ", "none"}, {"1e3", "none"},   {"1,000", "none"},
      {"0x10", "none"},  {"--1", "none"}, {"١٢", "none"}, {"12abc", "none"}, {"inf", "none"},
      {"nan", "none"},
  };
  // The device's locale must not matter (a comma-decimal locale, when installed).
  const char* locales[] = {"C", "es_ES.UTF-8", "de_DE.UTF-8"};
  for (const char* locale : locales) {
    // The return value is ignored, so a locale that isn't installed leaves the current one in
    // place.
    std::setlocale(LC_NUMERIC, locale);
    for (const Case& c : cases) EXPECT_EQ(show(readNumber(c.text)), c.value) << c.text;
  }
  std::setlocale(LC_NUMERIC, "C");
  // Four hundred nines are past the largest double, so the read fails instead of giving infinity.
  EXPECT_EQ(readNumber(std::string(400, '9')), std::nullopt);  // beyond a double
}

TEST(NumberReading, ReadsIntegers) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"0", 0},
      {"42", 42},
      {"-42", -42},
      {"+7", 7},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},
      {"1.0", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {" 1", std::nullopt},
      {"1a", std::nullopt},
  };
  // INT64_MAX reads, and one more than it is refused instead of wrapping around.
  for (const Case& c : cases) EXPECT_EQ(readInteger(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace platform
