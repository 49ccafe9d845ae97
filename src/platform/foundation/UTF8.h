// Checking bytes for well-formed UTF-8 (RFC 3629: shortest forms only, no surrogates, nothing
// above U+10FFFF), and writing a code point in it. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

bool isWellFormedUTF8(std::string_view bytes);

// Appends the UTF-8 form of the code point `code` (1 to 4 bytes). REQUIRES: code <= 0x10FFFF.
void appendUTF8(std::string& out, uint32_t code);

}  // namespace platform
