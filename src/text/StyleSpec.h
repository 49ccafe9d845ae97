// One style of a style sheet: what a markup element sets on the text inside it.
//
// Each of the six fields is optional: an unset field is inherited when styles are merged and
// gives no attribute when text is rendered. `line_height` is a line-height multiple (a factor of
// the font's natural line height), not a height in points.
// Thread contract: a plain value; any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/uikit/NSTextAlignment.h"
#include "platform/uikit/UIColor.h"

struct StyleSpec {
  std::optional<std::string> fontName;
  std::optional<double> fontSize;  // points
  std::optional<platform::UIColor> color;
  std::optional<platform::NSTextAlignment> alignment;
  std::optional<double> line_height;      // line-height multiple
  std::optional<double> baseline_offset;  // points, positive upwards

  // This style merged over `lower`: field by field, this style's value where it is set, else
  // lower's (which may be unset as well).
  StyleSpec mergedOver(const StyleSpec& lower) const;

  // The set fields, e.g. "fontName=OpenSans fontSize=12 color=grey(1 1) alignment=center";
  // "" when none is set. For tests.
  std::string toString() const;

  bool operator==(const StyleSpec&) const = default;
};
