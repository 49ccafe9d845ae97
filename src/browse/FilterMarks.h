// How the filter panes draw a row's selection: the mark glyph and the colours of mark and name.
//
// Marked: the ticked glyph, mark and name in the "on" green. Not marked: the unticked glyph in
// the pale mark colour, the name in the "off" brown.
// Thread contract: main thread only.
#pragma once

#include "platform/uikit/UILabel.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"

inline void showFilterMark(platform::UILabel& mark, platform::UILabel& name, bool marked) {
  mark.setText(std::string(marked ? IconFont::glyph29 : IconFont::glyph30));
  mark.setTextColor(marked ? Globals::colour68B213() : Globals::colourF0ede8());
  name.setTextColor(marked ? Globals::colour68B213() : Globals::colourA29476());
}
