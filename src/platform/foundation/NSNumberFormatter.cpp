#include "platform/foundation/NSNumberFormatter.h"

#include <cmath>
#include <cstdio>

namespace platform {

void NSNumberFormatter::setPositiveFormat(std::string format) {
  format_ = std::move(format);
  minimumIntegerDigits_ = 0;
  fractionDigits_ = 0;
  bool fraction = false;
  for (char c : format_) {
    if (c == '.') {
      fraction = true;
    } else if ((c >= '0' && c <= '9') || c == '#') {
      if (fraction) {
        ++fractionDigits_;
      } else if (c != '#') {
        ++minimumIntegerDigits_;
      }
    }
  }
}

std::optional<std::string> NSNumberFormatter::stringFromNumber(double number) const {
  if (!std::isfinite(number)) return std::nullopt;
  const double scale = std::pow(10.0, fractionDigits_);
  // Half to even on the last digit shown (the default rounding mode of nearbyint).
  const double scaled = std::nearbyint(std::fabs(number) * scale);
  if (!std::isfinite(scaled)) return std::nullopt;
  const double whole = std::floor(scaled / scale);
  const double fraction = scaled - whole * scale;
  char buffer[400];
  std::string text;
  if (minimumIntegerDigits_ > 0 || whole != 0) {
    std::snprintf(buffer, sizeof buffer, "%0*.0f", minimumIntegerDigits_, whole);
    text.append(buffer);
  }
  if (fractionDigits_ > 0) {
    std::snprintf(buffer, sizeof buffer, "%0*.0f", fractionDigits_, fraction);
    text.append(decimalSeparator_).append(buffer);
  }
  if (text.empty()) text.push_back('0');
  if (std::signbit(number) && scaled != 0) text.insert(0, 1, '-');
  return text;
}

}  // namespace platform
