/*
 * Builds the province button's title: the name in the light font, followed by one glyph in the
 * icon font. The title is white in the normal state and half-transparent white when highlighted.
 */
#include "browse/ProvinceTitle.h"

#include "database/Restaurants.h"
#include "ui/Globals.h"

using platform::NSAttributes;
using platform::UIColor;

std::string provinceDisplayName(const Restaurants& restaurants, int64_t province) {
  auto found = restaurants.province(province);
  return found ? found->name : "(invalid province)";
}

platform::NSAttributedString provinceTitle(const std::string& name, const char* glyph,
                                           const UIColor& colour) {
  const std::string text = name + glyph;
  platform::NSMutableAttributedString title(text);
  // Ranges count UTF-16 units, and the last unit gets the icon font. With the name "Lugo" and a
  // one-unit glyph, the length is 5, so the light font covers 0 to 3 and the icon font covers 4.
  const size_t length = platform::utf16Length(text);
  NSAttributes light;
  light.font = Globals::lightFont();
  light.foregroundColor = colour;
  NSAttributes icon;
  icon.font = Globals::iconFont();
  icon.foregroundColor = colour;
  // With an empty name the length is 1, so only the icon range is set.
  if (length > 1) title.setAttributes(light, {0, length - 1});
  title.setAttributes(icon, {length - 1, 1});
  return title;
}

void setProvinceTitle(platform::UIButton& button, const std::string& name, const char* glyph) {
  button.setAttributedTitle(provinceTitle(name, glyph, UIColor::whiteColor()),
                            platform::UIControlState::normal);
  button.setAttributedTitle(provinceTitle(name, glyph, UIColor::colorWithRed(1, 1, 1, 0.5)),
                            platform::UIControlState::highlighted);
}
