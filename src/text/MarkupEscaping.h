// Putting data and localised texts into markup safely.
//
// Markup is XML, so a text placed into it must not end a CDATA section early, must not hold
// characters XML forbids (most control characters, U+FFFE, U+FFFF) and must be valid UTF-8;
// otherwise the markup reader stops and the text is cut short or lost. Every caller that puts a
// text into markup goes through one of these two:
// - escapeForCData: for text written between "<![CDATA[" and "]]>" (data from the guide);
// - escapeForMarkup: for text written directly between tags (localised texts).
// Both drop the characters XML forbids and replace each byte that is not valid UTF-8 by U+FFFD.
// Thread contract: pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

// The text for the inside of a CDATA section: every "]]>" is split across two sections
// ("]]]]><![CDATA[>"), so it reads back as "]]>".
std::string escapeForCData(std::string_view text);

// The text with "&", "<", ">", "\"" and "'" written as entity references.
std::string escapeForMarkup(std::string_view text);
