// Checking bytes for well-formed UTF-8 (RFC 3629: shortest forms only, no surrogates, nothing
// above U+10FFFF). Pure function; any thread.
#pragma once

#include <string_view>

namespace platform {

bool isWellFormedUTF8(std::string_view bytes);

}  // namespace platform
