// A number formatter: numbers as text in a fixed pattern.
//
// Models the platform's NSNumberFormatter for plain decimal patterns set with
// setPositiveFormat: "0.00" (at least one integer digit, exactly two fraction digits), "01"
// (at least two integer digits, no fraction), "#0.0" and the like: each digit of the pattern
// is a digit always shown, "#" one shown when needed; "," (grouping) is ignored. Rounding is half
// to even, as the platform's default. The decimal separator is the device locale's; the simulated
// device's locale writes ".". A number that is not finite formats as nothing. Negative numbers get
// a leading "-". Not modelled: grouping, currency and percent styles, exponents, padding. Thread
// contract: one formatter on one thread at a time.
#pragma once

#include <optional>
#include <string>

namespace platform {

class NSNumberFormatter final {
 public:
  const std::string& positiveFormat() const { return format_; }
  void setPositiveFormat(std::string format);
  const std::string& decimalSeparator() const { return decimalSeparator_; }
  void setDecimalSeparator(std::string separator) { decimalSeparator_ = std::move(separator); }

  std::optional<std::string> stringFromNumber(double number) const;

 private:
  std::string format_ = "#";
  int minimumIntegerDigits_ = 0;
  int fractionDigits_ = 0;
  std::string decimalSeparator_ = ".";
};

}  // namespace platform
