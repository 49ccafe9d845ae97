// Writing numbers with a positive format pattern.
//
// Models NSNumberFormatter's stringFromNumber after setPositiveFormat with a plain pattern:
// the "0" digits before the decimal point give the minimum number of integer digits (leading
// zeros added), leading "#" digits there are shown only when needed, and the digits after the
// point give the exact number of fraction digits; the value is rounded half to even to that many
// fractions. The last digit may be "1" (a rounding increment of one unit, the same rounding).
// "01" writes 5 as "05" and 7.5 as "08"; "0.00" writes 2.5 as "2.50"; "#" writes 0 as "0". The
// decimal separator is "." unless set (the simulated device's locale writes "."). Negative numbers
// get a leading "-". A value that is not finite gives nothing.
// Not modelled: grouping, "#" among the fraction digits, other rounding increments, literal text,
// percent and currency patterns (setting such a pattern fails loudly), locales beyond the decimal
// separator, number styles, parsing (see NumberReading.h).
// Thread contract: one formatter per thread; no shared state.
#pragma once

#include <optional>
#include <string>

namespace platform {

class NSNumberFormatter final {
 public:
  NSNumberFormatter() = default;

  const std::string& positiveFormat() const { return format_; }
  // REQUIRES: the pattern holds "#" digits then "0" digits before at most one ".", and only "0"
  // digits after it; the last digit may be "1" (std::invalid_argument).
  void setPositiveFormat(std::string format);
  const std::string& decimalSeparator() const { return separator_; }
  void setDecimalSeparator(std::string separator) { separator_ = std::move(separator); }

  std::optional<std::string> stringFromNumber(double value) const;

 private:
  std::string format_;
  std::string separator_ = ".";
  int integerDigits_ = 1;
  int fractionDigits_ = 0;
};

}  // namespace platform
