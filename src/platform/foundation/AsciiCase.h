// Comparing names the way SQL and property-list words compare them: ASCII letters match whatever
// their case; every other byte matches only itself.
// Thread contract: pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether `a` and `b` have the same length and the same bytes, but for the case of ASCII letters.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

// `text` with its ASCII capitals made small; every other byte as it is.
std::string asciiLowercased(std::string text);

}  // namespace platform
