// Numbers as short text, the way screen dumps, descriptions and console lines print them.
// Thread contract: pure functions; any thread.
#pragma once

#include <string>

namespace platform {

// printf's "%g": up to six significant digits, no trailing zeros, an exponent for very large or
// small magnitudes ("12", "0.5", "1e+07", "-0", "nan", "inf").
std::string numberText(double value);

}  // namespace platform
