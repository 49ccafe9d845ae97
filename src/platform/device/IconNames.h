// How a person reads the glyphs of an icon font: by the icon's name.
//
// An icon font draws a picture for a character ("F" draws the menu icon). The screen shows the
// picture, so the screen dump shows the icon's name in brackets, "[menu]", where the text has
// that character in that font; the commands take what the dump shows. The program entry
// installs what the app's icon font holds (face, then each glyph with its name and where the
// app shows it); `help` lists them. Without an installed font every character reads as itself.
// The reset hook forgets the installed font.
// Thread contract: install before the app launches, on the main thread; reading on the main
// thread.
#pragma once

#include <string>
#include <vector>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIFont.h"

namespace platform {

struct IconGlyph {
  std::string glyph;  // the character, UTF-8
  std::string name;   // what the dump shows, between brackets: "menu"
  std::string what;   // where the app shows it, for help: "opens the side menu"
};

// Makes `face` the icon font whose glyphs read as their names.
void setIconFont(std::string face, std::vector<IconGlyph> glyphs);
// The installed glyphs, in the order given.
const std::vector<IconGlyph>& iconGlyphs();

// What a person reads in a plain text shown in `font`.
std::string readableText(const std::string& text, const UIFont& font);
// What a person reads in a styled text; runs without a font of their own are shown in
// `defaultFont` (the label's or button's font).
std::string readableText(const NSAttributedString& text, const UIFont& defaultFont);

}  // namespace platform
