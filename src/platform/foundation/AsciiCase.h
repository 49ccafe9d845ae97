// Comparing names the way SQL and property-list words compare them: ASCII letters match whatever
// their case; every other byte matches only itself. And the ASCII digits, whatever the locale.
// Thread contract: pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether `a` and `b` have the same length and the same bytes, but for the case of ASCII letters.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// `text` with its ASCII capitals made small; every other byte as it is.
std::string asciiLowercased(std::string text);

// Whether `c` is one of '0' to '9' (std::isdigit depends on the locale and wants an unsigned char).
inline bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace platform
