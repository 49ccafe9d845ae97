// The texts the place card composes: the note's key and placeholder, the out-of-service reason,
// the picture caption, the marked-up texts of the description, the opinions and my-places rows,
// the save sheet's buttons, and the text the card shares.
//
// Each takes the localised texts it needs as arguments, so the composition is tested without
// the bundle. Placeholders in braces ("{REASON}") are replaced at every occurrence, by exact,
// case-sensitive match. Whatever goes into markup is escaped (text/MarkupEscaping.h): data
// inside a character-data section with escapeForCData, localised texts between tags with
// escapeForMarkup, so a text holding "&", "<" or "]]>" shows as it is and never cuts the rest
// short.
// Thread contract: pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "database/ValueTypes.h"

namespace lugar_texts {

// The text with every occurrence of `placeholder` replaced by `with`.
std::string replacingAll(std::string text, std::string_view placeholder, std::string_view with);

// The user-default key of a place's note: "notes_" + the identifier in decimal.
std::string noteKey(int64_t rid);

// The out-of-service row's value: the reason trimmed of white space and line breaks at both
// ends; longer than one byte (UTF-8), it replaces "{REASON}" in `reasonTemplate`, else the
// text is `unknownText`. The reason is plain text.
std::string outOfServiceReason(std::string_view reason, const std::string& reasonTemplate,
                               const std::string& unknownText);

// The note's placeholder: "{RESTAURANT_NAME}" in `placeholderTemplate` replaced by the name,
// the whole then upper-cased (full Unicode mapping).
std::string notesPlaceholder(const std::string& placeholderTemplate, std::string_view name);

// The picture caption's markup (without "<body>"): the template, itself markup, with "{I}"
// replaced by the camera glyph and then "{N}" by the number of pictures.
std::string pictureCaptionMarkup(const std::string& captionTemplate, size_t pictures);

// "<comment><![CDATA[" + description + "]]></comment>".
std::string descriptionMarkup(std::string_view description);

// The my-places row: the glyph "A" in "myplaces-icon", then the localised text in
// "myplaces-text".
std::string myPlacesMarkup(std::string_view addToMyPlaces);

// The opinions button: "¿Qué", a line feed, "opinas tú?", a line feed and the glyph "N", all
// in "opinion" (the glyph in "opinion-icon").
std::string opinionsMarkup();

// A toggle of the save sheet: the glyph ("V" in the list, "U" not) in "i", a line break and the
// localised label in "p", all in "b".
std::string saveToggleMarkup(bool inList, std::string_view label);

// What the card shares: the name, a line feed and the address.
std::string shareText(const RestaurantInfo& info);

// Wraps markup as a document: "<body>" + markup + "</body>".
std::string body(std::string_view markup);

}  // namespace lugar_texts
