/*
 * Converts between calendar days and instants for the two fixed-width date formats, using a device
 * time zone held in one shared, mutex-guarded slot. Parsing goes text, then CivilDay after strict
 * width and validity checks, then local midnight as a day count, then an instant after subtracting
 * ICU's offset. Writing goes instant, then local seconds after adding ICU's offset, then a floored
 * day count, then CivilDay, then text. A null zone stands for UTC and skips ICU entirely.
 */
#include "platform/foundation/CivilDate.h"

#include <unicode/basictz.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/foundation/TestHooks.h"

namespace platform {
namespace {

constexpr double kSecondsPerDay = 86400.0;

struct Zone {
  std::mutex mutex;
  std::string name = "UTC";
  std::shared_ptr<const icu::TimeZone> zone;  // null: UTC
};

Zone& zoneState() {
  // The state is built once, on first use, and registers a reset hook that puts UTC back.
  static Zone* instance = [] {
    static Zone z;
    addResetHook([] { setDeviceTimeZone("UTC"); });
    return &z;
  }();
  return *instance;
}

// Returns a copy of the shared pointer, so a zone swapped in later does not free the one the
// caller is still using.
std::shared_ptr<const icu::TimeZone> currentZone() {
  Zone& z = zoneState();
  std::lock_guard lock(z.mutex);
  return z.zone;
}

// Reads exactly `width` ASCII digits at `pos`.
std::optional<int> digits(std::string_view text, size_t pos, size_t width) {
  int value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

// H. Hinnant's algorithms.
int64_t daysFromCivil(CivilDay day) {
  int64_t y = day.year;
  const int64_t m = day.month;
  const int64_t d = day.day;
  // Starts the year in March so the leap day falls at its end. For 1970-01-01: y 1969, era 4, yoe
  // 369, doy 306, doe 135080, giving 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Floors the division for negative years, so years before 0 land in the right era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDay civilFromDays(int64_t z) {
  z += 719468;
  // Floors the same way for negative day counts.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return CivilDay{static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

// The year is not range-checked, so 2023-02-29 fails and 2024-02-29 passes.
bool isValidCivilDay(CivilDay day) {
  if (day.month < 1 || day.month > 12 || day.day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (day.year % 4 == 0 && day.year % 100 != 0) || day.year % 400 == 0;
  int limit = kDays[day.month - 1] + (day.month == 2 && leap ? 1 : 0);
  return day.day <= limit;
}

bool setDeviceTimeZone(const std::string& name) {
  std::shared_ptr<const icu::TimeZone> zone;
  if (name != "UTC") {
    std::unique_ptr<icu::TimeZone> created(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
    // ICU hands back its unknown zone instead of null for an unrecognised ID, so both cases are
    // refused and the state stays as it was.
    if (!created || *created == icu::TimeZone::getUnknown()) return false;
    zone = std::move(created);
  }
  Zone& z = zoneState();
  std::lock_guard lock(z.mutex);
  z.name = name;
  z.zone = std::move(zone);
  return true;
}

std::string deviceTimeZone() {
  Zone& z = zoneState();
  std::lock_guard lock(z.mutex);
  return z.name;
}

CivilDay civilDayOf(NSDate date) {
  double seconds = date.timeIntervalSince1970;
  if (auto zone = currentZone()) {
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // Asks for the offset at the UTC instant in milliseconds; if ICU fails, the date is read as
    // UTC.
    zone->getOffset(seconds * 1000.0, false, raw, dst, status);
    if (U_SUCCESS(status)) seconds += (raw + dst) / 1000.0;
  }
  // Floors, so times before 1970 fall on the earlier day: -1 s gives day -1, which is 1969-12-31.
  return civilFromDays(static_cast<int64_t>(std::floor(seconds / kSecondsPerDay)));
}

NSDate startOfDay(CivilDay day) {
  // Local midnight counted as if it were UTC; the zone's offset is subtracted below. In a zone at
  // UTC+2, 00:00 local becomes 22:00 UTC the day before.
  double local = static_cast<double>(daysFromCivil(day)) * kSecondsPerDay;
  auto zone = currentZone();
  if (!zone) return NSDate{local};
  int32_t raw = 0, dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  if (auto basic = dynamic_cast<const icu::BasicTimeZone*>(zone.get())) {
    // A midnight that does not exist (a daylight-saving gap) maps to the moment the gap ends;
    // one that exists twice maps to its first occurrence.
    basic->getOffsetFromLocal(local * 1000.0, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, raw, dst,
                              status);
  } else {
    // Zones that are not a BasicTimeZone take the local flag, without the gap rule.
    zone->getOffset(local * 1000.0, true, raw, dst, status);
  }
  // On ICU failure, midnight UTC is returned.
  if (U_FAILURE(status)) return NSDate{local};
  return NSDate{local - (raw + dst) / 1000.0};
}

DateFormatter::DateFormatter(std::string format)
    : format_(std::move(format)), dashes_(format_ == "yyyy-MM-dd") {
  if (format_ != "yyyyMMdd" && format_ != "yyyy-MM-dd") {
    throw std::invalid_argument("DateFormatter: unsupported format " + format_);
  }
}

std::optional<CivilDay> DateFormatter::dayFromString(std::string_view text) const {
  size_t monthAt = dashes_ ? 5 : 4;
  size_t dayAt = dashes_ ? 8 : 6;
  if (text.size() != (dashes_ ? 10u : 8u)) return std::nullopt;
  if (dashes_ && (text[4] != '-' || text[7] != '-')) return std::nullopt;
  std::optional<int> year = digits(text, 0, 4);
  std::optional<int> month = digits(text, monthAt, 2);
  std::optional<int> day = digits(text, dayAt, 2);
  // Year 0 is refused even though daysFromCivil accepts it.
  if (!year || !month || !day || *year < 1) return std::nullopt;
  CivilDay result{*year, *month, *day};
  if (!isValidCivilDay(result)) return std::nullopt;
  return result;
}

std::string DateFormatter::stringFromDay(CivilDay day) const {
  char buf[32];
  std::snprintf(buf, sizeof buf, dashes_ ? "%04d-%02d-%02d" : "%04d%02d%02d", day.year, day.month,
                day.day);
  return buf;
}

std::optional<NSDate> DateFormatter::dateFromString(std::string_view text) const {
  std::optional<CivilDay> day = dayFromString(text);
  if (!day) return std::nullopt;
  return startOfDay(*day);
}

std::string DateFormatter::stringFromDate(NSDate date) const {
  return stringFromDay(civilDayOf(date));
}

}  // namespace platform
