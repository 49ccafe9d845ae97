#include "database/DateFormatters.h"

// Each formatter is a function-local static, built once on first call and then shared by
// reference.
const platform::DateFormatter& dateFormatterA() {
  static const platform::DateFormatter formatter("yyyyMMdd");
  return formatter;
}

const platform::DateFormatter& dateFormatterB() {
  static const platform::DateFormatter formatter("yyyy-MM-dd");
  return formatter;
}
