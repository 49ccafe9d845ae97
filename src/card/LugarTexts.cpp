/*
 * Composes the card's texts from localised templates and place data by replacing placeholders and
 * wrapping markup. Every function returns a new string and keeps no state.
 */
#include "card/LugarTexts.h"

#include "database/SearchText.h"
#include "text/MarkupEscaping.h"
#include "ui/IconFont.h"

namespace lugar_texts {

// The search resumes after the inserted text, so a replacement that contains the placeholder is
// not replaced again: "a{N}" with "{N}" → "{N}{N}" gives "a{N}{N}" and stops. An empty placeholder
// returns the text unchanged, which also keeps the loop from matching at the same spot forever.
std::string replacingAll(std::string text, std::string_view placeholder, std::string_view with) {
  if (placeholder.empty()) return text;
  for (size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + with.size())) {
    text.replace(at, placeholder.size(), with);
  }
  return text;
}

std::string noteKey(int64_t rid) {
  return "notes_" + std::to_string(rid);
}

std::string outOfServiceReason(std::string_view reason, const std::string& reasonTemplate,
                               const std::string& unknownText) {
  const std::string trimmed = search_text::trim(reason);
  // A reason of "x", or only of spaces, yields unknownText.
  if (trimmed.size() > 1) return replacingAll(reasonTemplate, "{REASON}", trimmed);
  return unknownText;
}

std::string notesPlaceholder(const std::string& placeholderTemplate, std::string_view name) {
  // Upper-casing runs after the replacement, so the name is upper-cased too.
  return search_text::uppercased(replacingAll(placeholderTemplate, "{RESTAURANT_NAME}", name));
}

std::string pictureCaptionMarkup(const std::string& captionTemplate, size_t pictures) {
  // "{I}" is replaced before "{N}". A template "{I} {N}" with 3 pictures gives the glyph, a space
  // and "3".
  return replacingAll(replacingAll(captionTemplate, "{I}", IconFont::glyph20), "{N}",
                      std::to_string(pictures));
}

std::string descriptionMarkup(std::string_view description) {
  return "<comment><![CDATA[" + escapeForCData(description) + "]]></comment>";
}

std::string myPlacesMarkup(std::string_view addToMyPlaces) {
  return std::string("<myplaces-icon>") + IconFont::glyph06 + "</myplaces-icon><myplaces-text>" +
         escapeForMarkup(addToMyPlaces) + "</myplaces-text>";
}

std::string opinionsMarkup() {
  return std::string("<opinion>¿Qué\nopinas tú?\n<opinion-icon>") + IconFont::glyph16 +
         "</opinion-icon></opinion>";
}

std::string saveToggleMarkup(bool inList, std::string_view label) {
  return std::string("<b><i>") + (inList ? IconFont::glyph23 : IconFont::glyph22) + "</i>\n<p>" +
         escapeForMarkup(label) + "</p></b>";
}

std::string shareText(const RestaurantInfo& info) {
  // Nothing is escaped, because this is plain text for the share sheet, not markup.
  return info.name + "\n" + info.address;
}

std::string body(std::string_view markup) {
  return "<body>" + std::string(markup) + "</body>";
}

}  // namespace lugar_texts
