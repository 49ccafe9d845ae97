// Base64 texts of binary data, as the platform's data class writes and reads them.
//
// Models NSData's base64EncodedStringWithOptions: with no options (the standard alphabet
// "A–Z a–z 0–9 + /", "=" fill characters, no line breaks) and initWithBase64EncodedString:
// options: with no options, which is strict: the text must consist of groups of four characters
// of the alphabet, the last group may end in one or two "=", and any other character (a line
// break, a blank, a character of the URL-safe alphabet) makes the whole text unreadable. Bits
// left over in a final group's last character are ignored, as the platform does.
// Our own short code; no other options (line lengths, ignoring unknown characters) are
// modelled.
// Thread contract: pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string base64EncodedString(std::span<const uint8_t> data);
// The data the text encodes, or nothing when it is no base64 text (the platform's nil).
std::optional<std::vector<uint8_t>> base64DecodedData(std::string_view text);

}  // namespace platform
