// Calendar days written as text: the date formats "yyyyMMdd" and "yyyy-MM-dd".
//
// Models NSDateFormatter configured with one of those two formats, with the choices that keep
// the app's version and offer dates stable on every device: the Gregorian calendar (proleptic,
// no Julian cut-over), ASCII digits, exact field widths (four-digit year, two-digit month and
// day), and strict validation ("2024-1-5", "20241340", "2023-02-29", " 20240105" are rejected).
// A text reads as the start of that day (00:00) in the device time zone; a date writes as the
// day it falls on in the device time zone. The device time zone is UTC unless set
// (setDeviceTimeZone, an IANA name such as "Europe/Madrid"; days that start inside a daylight-
// saving gap start at the first valid time). Time zones come from ICU 72.
// Not modelled: other formats (constructing one fails loudly), other calendars, lenient parsing.
// Thread contract: a DateFormatter is immutable; use it from any thread. The device time zone is
// meant to be set at start-up or by a test; the reset hook puts UTC back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Clock.h"

namespace platform {

// A day of the Gregorian calendar.
struct CivilDay {
  int year = 1970;
  int month = 1;  // 1…12
  int day = 1;    // 1…31
  auto operator<=>(const CivilDay&) const = default;
};

class DateFormatter final {
 public:
  // REQUIRES: format is "yyyyMMdd" or "yyyy-MM-dd" (otherwise std::invalid_argument).
  explicit DateFormatter(std::string format);

  const std::string& dateFormat() const { return format_; }
  // The start of the day the text names, or nothing when the text is not exactly such a day.
  std::optional<NSDate> dateFromString(std::string_view text) const;
  // The day a date falls on, in the format.
  std::string stringFromDate(NSDate date) const;

  // The day the text names, without time zones.
  std::optional<CivilDay> dayFromString(std::string_view text) const;
  std::string stringFromDay(CivilDay day) const;

 private:
  std::string format_;
  bool dashes_;
};

// Sets the device time zone by IANA name; false (and nothing changes) for an unknown name.
bool setDeviceTimeZone(const std::string& name);
std::string deviceTimeZone();

// The day a date falls on in the device time zone, and the start of a day there.
CivilDay civilDayOf(NSDate date);
NSDate startOfDay(CivilDay day);

bool isValidCivilDay(CivilDay day);

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar, and back; no time zone.
int64_t daysFromCivil(CivilDay day);
CivilDay civilFromDays(int64_t days);

}  // namespace platform
