// The text order of the guide's data, and the two comparisons of optional texts.
//
// Texts compare by Unicode code points one by one, which for valid UTF-8 is the byte order of
// the encoded texts; a text that is a proper prefix of another comes first. An absent text
// comes before every present one.
// Thread contract: pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// True when a comes before b in text order.
inline bool textLess(std::string_view a, std::string_view b) {
  return a.compare(b) < 0;
}

// False when both are absent; true when exactly one is absent; otherwise true exactly when the
// two texts are not equal.
bool optionalTextDiffers(const std::optional<std::string>& a, const std::optional<std::string>& b);

// False when b is absent; true when a is absent and b present; otherwise a comes before b in
// text order.
bool optionalTextLess(const std::optional<std::string>& a, const std::optional<std::string>& b);
