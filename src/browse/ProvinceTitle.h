// The title of a province as the search screen's title button and the province chooser's header
// show it: the province's name followed by a marker glyph, the name in the light text font and
// the glyph in the icon font, both at 18 points, white (white at half alpha while highlighted).
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"

class Restaurants;

// The shown name of a province: its name, or "(invalid province)" when the guide has no such
// province.
std::string provinceDisplayName(const Restaurants& restaurants, int64_t province);

// The name followed directly by the glyph (the glyph alone for an empty name), every character
// but the last in "OpenSans-Light" 18, the last in "Zarbuto-Icons" 18, all in `colour`.
platform::NSAttributedString provinceTitle(const std::string& name, const char* glyph,
                                           const platform::UIColor& colour);

// Gives the button the normal (white) and highlighted (white at alpha 0.5) titles.
void setProvinceTitle(platform::UIButton& button, const std::string& name, const char* glyph);
