/*
 * Tests the text helpers in lugar_texts: trimming and substituting an out-of-service reason,
 * replacing placeholders, building markup and building the share text. The rendered helper passes
 * markup through lugar_texts::body and StringParser::render with one style sheet, so a test
 * compares only the plain characters that reach the screen.
 */
#include "card/LugarTexts.h"

#include <gtest/gtest.h>

#include "text/RichString.h"
#include "text/StringParser.h"

namespace {

std::string rendered(const std::string& markup) {
  // Static, so the style sheet is built on the first call and reused by every later one.
  static const auto R = RichString::make("comment { font-size: 12; }");
  return StringParser::render(lugar_texts::body(markup), R).string();
}

TEST(LugarTexts, OutOfServiceReasonIsTrimmedAndNeedsMoreThanOneByte) {
  const std::string reasonTemplate = "Closed: {REASON} ({REASON})";
  struct Case {
    const char* reason;
    const char* shown;
  };
  // A reason counts only when more than one byte is left after trimming whitespace. "a" falls back
  // to the plain text, but " é " is kept because é takes two bytes in UTF-8. Markup characters
  // pass through unescaped.
  const Case cases[] = {
      {"  works \n", "Closed: works (works)"},
      {"", "Closed"},
      {" \t\n ", "Closed"},
      {"a", "Closed"},
      {" é ", "Closed: é (é)"},
      {"<b>&", "Closed: <b>& (<b>&)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lugar_texts::outOfServiceReason(c.reason, reasonTemplate, "Closed"), c.shown)
        << c.reason;
  }
}

TEST(LugarTexts, PlaceholdersAreReplacedEverywhereAndTheNotePlaceholderUpperCased) {
  EXPECT_EQ(lugar_texts::notesPlaceholder("My notes on {RESTAURANT_NAME}", "Casa Pepe"),
            "MY NOTES ON CASA PEPE");
  // Upper-casing handles more than ASCII: ß expands to SS and ñ becomes Ñ.
  EXPECT_EQ(lugar_texts::notesPlaceholder("Notas de {RESTAURANT_NAME}", "Straße ñ"),
            "NOTAS DE STRASSE Ñ");
  EXPECT_EQ(lugar_texts::pictureCaptionMarkup("<fotos-icon>{I}</fotos-icon>{N} of {N}", 3),
            "<fotos-icon>S</fotos-icon>3 of 3");
  EXPECT_EQ(lugar_texts::noteKey(1234), "notes_1234");
  // Inserted text is not scanned again, so each "{A}" is replaced once and the result has four
  // copies rather than growing without end.
  EXPECT_EQ(lugar_texts::replacingAll("{A}{A}", "{A}", "{A}{A}"), "{A}{A}{A}{A}");
}

// Data and localised texts reach the screen whole, whatever markup characters they hold.
TEST(LugarTexts, TextsPutIntoMarkupShowAsTheyAre) {
  EXPECT_EQ(rendered(lugar_texts::descriptionMarkup("Criolla & <b>más</b> ]]> fin")),
            "Criolla & <b>más</b> ]]> fin");
  EXPECT_EQ(rendered(lugar_texts::myPlacesMarkup("Save & <go>")), "ASave & <go>");
  EXPECT_EQ(rendered(lugar_texts::saveToggleMarkup(true, "Fav & <1>")), "V\nFav & <1>");
  EXPECT_EQ(rendered(lugar_texts::saveToggleMarkup(false, "Visited")), "U\nVisited");
  EXPECT_EQ(rendered(lugar_texts::opinionsMarkup()), "¿Qué\nopinas tú?\nN");
}

TEST(LugarTexts, TheSharedTextIsTheNameAndTheAddressOnTwoLines) {
  RestaurantInfo info;
  info.name = "Casa";
  info.address = "Calle 5";
  EXPECT_EQ(lugar_texts::shareText(info), "Casa\nCalle 5");
  info.name = "";
  EXPECT_EQ(lugar_texts::shareText(info), "\nCalle 5");
}

}  // namespace
