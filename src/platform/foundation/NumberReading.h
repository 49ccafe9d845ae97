// Reading numbers from text the way the platform's default number formatter does, whatever the
// device's locale.
//
// Models NSNumberFormatter with its default settings reading a number (numberFromString), with
// the locale fixed to the POSIX one: an optional sign ("-" or "+"), ASCII digits, an optional
// "." with more digits (".5" and "5." read too), and nothing else: no white space, no grouping
// separators, no exponent, no other digit systems. "12", "1.5" and "-3" read; "1,5", "abc",
// "1e3", " 1" and "" do not. A value too large for a double does not read either.
// Thread contract: pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

std::optional<double> readNumber(std::string_view text);

// An optional sign and ASCII digits only, within the range of int64_t.
std::optional<int64_t> readInteger(std::string_view text);

}  // namespace platform
