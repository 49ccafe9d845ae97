/*
 * Each accessor keeps its font or colour in a function-local static that is built on its first
 * call, and returns a reference to that same object on every later call; the reference stays valid
 * for the program's life. Fonts come from fontOrSystemFont with a face name and a point size.
 * Colours come from initWithHtmlColor with a hex notation, or from the platform's named colours.
 * Nothing here is rebuilt or changed after it is made.
 */
#include "ui/Globals.h"

#include "text/ColorNotation.h"
#include "text/FontFallback.h"
#include "ui/IconFont.h"

using platform::UIColor;
using platform::UIFont;

// The face name comes from IconFont::kFace, so this font and the glyph constants always name the
// same face.
const UIFont& Globals::iconFont() {
  static const UIFont font = fontOrSystemFont(IconFont::kFace, 18);
  return font;
}

const UIFont& Globals::iconFontLarge() {
  static const UIFont font = fontOrSystemFont(IconFont::kFace, 33);
  return font;
}

const UIFont& Globals::lightFont() {
  static const UIFont font = fontOrSystemFont("OpenSans-Light", 18);
  return font;
}

const UIFont& Globals::boldFont() {
  static const UIFont font = fontOrSystemFont("OpenSans-Bold", 18);
  return font;
}

const UIFont& Globals::semiboldFont() {
  static const UIFont font = fontOrSystemFont("OpenSans-Semibold", 12);
  return font;
}

const UIColor& Globals::colour5e190b() {
  static const UIColor colour = initWithHtmlColor("#5e190b");
  return colour;
}

const UIColor& Globals::colour68B213() {
  static const UIColor colour = initWithHtmlColor("#68B213");
  return colour;
}

const UIColor& Globals::colourA29476() {
  static const UIColor colour = initWithHtmlColor("#A29476");
  return colour;
}

const UIColor& Globals::colourF0ede8() {
  static const UIColor colour = initWithHtmlColor("#f0ede8");
  return colour;
}

const UIColor& Globals::colourD95b43() {
  static const UIColor colour = initWithHtmlColor("#d95b43");
  return colour;
}

const UIColor& Globals::colour9acb22() {
  static const UIColor colour = initWithHtmlColor("#9acb22");
  return colour;
}

const UIColor& Globals::colour7f1616aa() {
  static const UIColor colour = initWithHtmlColor("#7f1616aa");
  return colour;
}

// This has a static of its own. It equals colour9acb22() in value but is a second object, so
// either notation can be changed without touching the other's users.
const UIColor& Globals::colour9acb22b() {
  static const UIColor colour = initWithHtmlColor("#9acb22");
  return colour;
}

const UIColor& Globals::colourFdad0e() {
  static const UIColor colour = initWithHtmlColor("#fdad0e");
  return colour;
}

const UIColor& Globals::colour79BC16() {
  static const UIColor colour = initWithHtmlColor("#79BC16");
  return colour;
}

const UIColor& Globals::colour94cf3c() {
  static const UIColor colour = initWithHtmlColor("#94cf3c");
  return colour;
}

const UIColor& Globals::colour897C5E() {
  static const UIColor colour = initWithHtmlColor("#897C5E");
  return colour;
}

// This returns the reference from colourD95b43() itself, so both names share one static and one
// first-use initialisation.
const UIColor& Globals::colourD95b43Alias() {
  return colourD95b43();
}

const UIColor& Globals::colourWhite() {
  static const UIColor colour = UIColor::whiteColor();
  return colour;
}

const UIColor& Globals::colourRed() {
  static const UIColor colour = UIColor::redColor();
  return colour;
}

// This is its own static rather than a call to colourWhite(), so the two colours are equal but
// distinct objects.
const UIColor& Globals::colourWhiteMap() {
  static const UIColor colour = UIColor::whiteColor();
  return colour;
}
