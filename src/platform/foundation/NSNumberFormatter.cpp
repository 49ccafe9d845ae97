#include "platform/foundation/NSNumberFormatter.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace platform {

void NSNumberFormatter::setPositiveFormat(std::string format) {
  const size_t point = format.find('.');
  std::string whole = format.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : format.substr(point + 1);
  // Optional integer digits lead; a "1" in the last place is a rounding increment of one unit of
  // that place, which is the rounding the other digits give anyway.
  const size_t shown = whole.find_first_not_of('#');
  whole.erase(0, shown == std::string::npos ? whole.size() : shown);
  std::string& last = fraction.empty() ? whole : fraction;
  if (!last.empty() && last.back() == '1') last.back() = '0';
  if ((whole + fraction).find_first_not_of('0') != std::string::npos) {
    throw std::invalid_argument("NSNumberFormatter: unsupported positive format \"" + format +
                                "\"");
  }
  format_ = std::move(format);
  integerDigits_ = static_cast<int>(whole.size());
  fractionDigits_ = static_cast<int>(fraction.size());
}

std::optional<std::string> NSNumberFormatter::stringFromNumber(double value) const {
  if (!std::isfinite(value)) return std::nullopt;
  // Half to even at the last fraction digit: printf rounds the exact binary value, which agrees
  // except on exact halves, which nearbyint (round-to-nearest-even) settles.
  const double scale = std::pow(10.0, fractionDigits_);
  double scaled = value * scale;
  if (std::fabs(scaled) < 9e15) scaled = std::nearbyint(scaled);
  const double rounded = scaled / scale;
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", fractionDigits_, std::fabs(rounded));
  std::string digits = buffer;
  const size_t point = digits.find('.');
  std::string whole = digits.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
  // Only "#" digits before the point: a zero shows as "0" alone, or ".50" with fractions.
  if (whole == "0" && integerDigits_ == 0 && fractionDigits_ > 0) whole.clear();
  if (static_cast<int>(whole.size()) < integerDigits_)
    whole.insert(0, static_cast<size_t>(integerDigits_) - whole.size(), '0');
  std::string out = (std::signbit(rounded) && rounded != 0 ? "-" : "") + whole;
  if (fractionDigits_ > 0) out += separator_ + fraction;
  return out;
}

}  // namespace platform
