// The XML form of property lists, read and written by our own code over expat.
//
// The form is the platform's: a <plist> element holding one value (<dict> of <key>/value pairs,
// <array>, <string>, <integer>, <real>, <true/>, <false/>, <date>, <data>). Dates are written
// as "YYYY-MM-DDTHH:MM:SSZ" (whole seconds, UTC) for every year from 1 to 9999, so any date a
// guide or a server names can be kept (no 32-bit seconds in between). Data is base64 (line
// breaks and blanks inside are ignored when reading). Reals are written in their shortest exact
// form ("nan", "+infinity", "-infinity" for the special values).
// Texts (and keys) hold any character: "&", "<", ">" are written as entities and a carriage
// return as "&#13;"; characters XML cannot hold even as references (the C0 controls other than
// tab, line feed and carriage return, U+FFFE and U+FFFF) are written, each run of them, as one
// element inside the text, <chars>, of their code points in hex with one blank between them
// ("Line one<chars>B</chars>Line two"). Files without it read as they always did: the reader
// refused any element inside a text before.
// Reading is strict about the form: the document must be well-formed XML in UTF-8, declare no
// entities (a document that does is refused before any is expanded), nest at most
// kMaxPlistDepth containers, and hold only the elements above; anything else reads as nothing.
// A bare value element without <plist> around it is read too. Integers above INT64_MAX (up to
// UINT64_MAX) read as their 64-bit pattern. Inside <chars>, what can be read is kept: the code
// point of any character is taken (one XML could have held as it is, "1F642", "9", as well),
// and one that names no character (a surrogate such as "D800", "110000") or a token that is no
// number is left out of the text, which keeps the rest, and counted (PlistReadNotes). Values are
// built as the elements come; reading costs what PlistReadCost.h counts, within its bound.
// Thread contract: pure functions; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/PropertyList.h"

namespace platform {

inline constexpr int kMaxPlistDepth = 128;

// `notes`, when given, is set to what was left out (escapes of no character).
std::optional<PlistValue> readXmlPlist(std::string_view bytes, PlistReadNotes* notes = nullptr);
// REQUIRES: value.isStorable().
std::string writeXmlPlist(const PlistValue& value);

// "2027-01-15T08:00:00Z" (the date's whole seconds); nothing outside the years 1 to 9999.
std::optional<std::string> plistDateText(NSDate date);
// The date such a text names; nothing for any other text.
std::optional<NSDate> plistDateFromText(std::string_view text);
// True when a text can stand in an XML property list and read back the same: valid UTF-8 (what
// XML cannot hold as it is is escaped, above).
bool isPlistText(std::string_view text);
// The bytes that `key` and `value` take as one entry of the top-level dictionary of the form
// writeXmlPlist writes. REQUIRES: value.isStorable().
size_t xmlPlistEntrySize(std::string_view key, const PlistValue& value);

}  // namespace platform
