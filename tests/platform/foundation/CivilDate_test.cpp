/*
 * Tests DateFormatter for the patterns yyyyMMdd and yyyy-MM-dd. Reading accepts only a text of
 * exactly the pattern's digits and separators that names a real calendar day, and gives the start
 * of that day in the device time zone. Writing gives the day a moment falls on in that zone. Any
 * other pattern throws when the formatter is built, and setDeviceTimeZone changes both directions
 * while refusing unknown zones.
 */
#include "platform/foundation/CivilDate.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(CivilDate, ReadsOnlyExactValidDays) {
  DateFormatter compact("yyyyMMdd");
  DateFormatter dashed("yyyy-MM-dd");
  struct Case {
    const DateFormatter* formatter;
    const char* text;
    std::optional<double> utc;  // seconds since 1970 in UTC
  } cases[] = {
      {&compact, "20240105", 1704412800},
      {&compact, "19700101", 0},
      {&compact, "20240229", 1709164800},    // a leap day
      {&compact, "20000229", 951782400},     // 2000 is a leap year
      {&compact, "19000229", std::nullopt},  // 1900 is not
      {&compact, "20230229", std::nullopt},
      {&compact, "20241340", std::nullopt},
      {&compact, "20240132", std::nullopt},
      {&compact, "20240431", std::nullopt},
      {&compact, "20240001", std::nullopt},
      {&compact, "20240100", std::nullopt},
      {&compact, "00000101", std::nullopt},
      {&compact, "2024015", std::nullopt},
      {&compact, "202401055", std::nullopt},
      {&compact, " 20240105", std::nullopt},
      {&compact, "2024-01-05", std::nullopt},
      {&compact, "2024O105", std::nullopt},
      {&compact, "２０２４０１０５", std::nullopt},  // other digits
      {&compact, "", std::nullopt},
      {&dashed, "2024-01-05", 1704412800},
      {&dashed, "2024-1-5", std::nullopt},
      {&dashed, "2024-01-5", std::nullopt},
      {&dashed, "20240105", std::nullopt},
      {&dashed, "2024/01/05", std::nullopt},
      {&dashed, "2024-01-05 ", std::nullopt},
      {&dashed, "+024-01-05", std::nullopt},
      {&dashed, "2024-02-30", std::nullopt},
      {&dashed, "9999-12-31", 253402214400},
      {&dashed, "0001-01-01", -62135596800},
  };
  // An empty expectation means the text must read as nothing. Otherwise the date is midnight UTC
  // of that day, because the device zone is UTC here: "20240105" is 19727 days after 1970, and
  // 19727 × 86400 = 1704412800.
  for (const auto& c : cases) {
    std::optional<NSDate> date = c.formatter->dateFromString(c.text);
    if (!c.utc) {
      EXPECT_EQ(date, std::nullopt) << c.text;
    } else {
      EXPECT_EQ(date, NSDate{*c.utc}) << c.text;
    }
  }
}

TEST(CivilDate, WritesTheDayADateFallsOn) {
  DateFormatter compact("yyyyMMdd");
  DateFormatter dashed("yyyy-MM-dd");
  struct Case {
    double utc;
    const char* compact;
    const char* dashed;
  } cases[] = {
      {0, "19700101", "1970-01-01"},
      {-1, "19691231", "1969-12-31"},
      {1704412800 + 86399.9, "20240105", "2024-01-05"},
      {1'800'000'000, "20270115", "2027-01-15"},
      {-62135596800, "00010101", "0001-01-01"},
  };
  // A moment of -1 must give 1969-12-31, so the day is found by flooring toward earlier times, not
  // by truncating toward zero. A moment 86399.9 seconds into 2024-01-05 still stays on that day.
  for (const auto& c : cases) {
    EXPECT_EQ(compact.stringFromDate(NSDate{c.utc}), c.compact);
    EXPECT_EQ(dashed.stringFromDate(NSDate{c.utc}), c.dashed);
  }
}

TEST(CivilDate, FollowsTheDeviceTimeZone) {
  DateFormatter dashed("yyyy-MM-dd");
  // The test starts from UTC and sets UTC again at its end, since the other tests expect UTC days.
  EXPECT_EQ(deviceTimeZone(), "UTC");
  ASSERT_TRUE(setDeviceTimeZone("Europe/Madrid"));
  // Midnight in Madrid is 23:00 (winter) or 22:00 (summer) UTC the day before.
  EXPECT_EQ(dashed.dateFromString("2024-01-05"), NSDate{1704412800 - 3600});
  EXPECT_EQ(dashed.dateFromString("2024-07-05"), NSDate{1720137600 - 7200});
  EXPECT_EQ(dashed.stringFromDate(NSDate{1704412800 - 3600}), "2024-01-05");
  // One second before Madrid's midnight is still the previous day.
  EXPECT_EQ(dashed.stringFromDate(NSDate{1704412800 - 3601}), "2024-01-04");

  // A midnight that does not exist: São Paulo's clocks went from 00:00 to 01:00 on
  // 2018-11-04; that day starts at 03:00 UTC.
  ASSERT_TRUE(setDeviceTimeZone("America/Sao_Paulo"));
  EXPECT_EQ(dashed.dateFromString("2018-11-04"), NSDate{1541289600 + 3 * 3600});
  EXPECT_EQ(dashed.stringFromDate(NSDate{1541289600 + 3 * 3600}), "2018-11-04");

  // An unknown zone is refused and leaves the current zone in place.
  EXPECT_FALSE(setDeviceTimeZone("Mars/Olympus_Mons"));
  EXPECT_EQ(deviceTimeZone(), "America/Sao_Paulo");
  ASSERT_TRUE(setDeviceTimeZone("UTC"));
  EXPECT_EQ(dashed.dateFromString("2024-01-05"), NSDate{1704412800});
}

TEST(CivilDate, RoundTripsEveryDayOfFourHundredYears) {
  DateFormatter compact("yyyyMMdd");
  // 2000-01-01 is day 10957 since 1970. The 146097 days that follow are one whole Gregorian
  // 400-year cycle, so every leap rule (4, 100, 400) is exercised.
  auto first = static_cast<int64_t>(startOfDay(CivilDay{2000, 1, 1}).timeIntervalSince1970 / 86400);
  for (int64_t d = first; d < first + 146097; ++d) {
    NSDate date{static_cast<double>(d) * 86400.0};
    std::string text = compact.stringFromDate(date);
    ASSERT_EQ(compact.dateFromString(text), date) << text;
  }
}

TEST(CivilDate, OtherFormatsFailLoudly) {
  // The failure is a std::invalid_argument thrown by the constructor, not an empty result from
  // reading later.
  EXPECT_THROW(DateFormatter("dd/MM/yyyy"), std::invalid_argument);
}

}  // namespace
}  // namespace platform
