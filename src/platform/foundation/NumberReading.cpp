/*
 * Checks the text against the accepted form by hand, then lets std::from_chars only convert.
 * readNumber removes the sign itself and negates the result; readInteger removes only a '+', which
 * from_chars does not take, and leaves a '-' to from_chars.
 */
#include "platform/foundation/NumberReading.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/foundation/AsciiCase.h"

namespace platform {

std::optional<double> readNumber(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  size_t intDigits = 0, fracDigits = 0, i = 0;
  while (i < rest.size() && isAsciiDigit(rest[i])) ++i, ++intDigits;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && isAsciiDigit(rest[i])) ++i, ++fracDigits;
  }
  // Rejects trailing characters and text with no digit at all, so ".", "-" and "" fail while ".5"
  // and "5." pass.
  if (i != rest.size() || intDigits + fracDigits == 0) return std::nullopt;
  double value = 0;
  auto [ptr, ec] =
      std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || ptr != rest.data() + rest.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  // "-0" yields negative zero.
  return negative ? -value : value;
}

std::optional<int64_t> readInteger(std::string_view text) {
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
  if (rest.empty() || (rest.front() == '-' && rest.size() == 1)) return std::nullopt;
  for (size_t i = rest.front() == '-' ? 1 : 0; i < rest.size(); ++i) {
    if (!isAsciiDigit(rest[i])) return std::nullopt;
  }
  int64_t value = 0;
  // With the '-' passed through, from_chars reads "-9223372036854775808" itself; one more in
  // magnitude either way is out of range and fails.
  auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec != std::errc() || ptr != rest.data() + rest.size()) return std::nullopt;
  return value;
}

}  // namespace platform
