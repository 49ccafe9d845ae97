/*
 * Merges styles field by field and writes the set fields as space-separated name=value pairs.
 */
#include "text/StyleSpec.h"

#include "platform/foundation/NumberText.h"

namespace {

template <typename T>
void mergeField(std::optional<T>& field, const std::optional<T>& lower) {
  // Only an unset field takes lower's value: this {fontSize=14} over lower {fontName=X,
  // fontSize=12} gives {fontName=X, fontSize=14}.
  if (!field) field = lower;
}

void addPart(std::string& out, const std::string& part) {
  // A space goes only between parts, so one part has no leading space and a style with no set
  // fields gives "".
  if (!out.empty()) out += ' ';
  out += part;
}

}  // namespace

StyleSpec StyleSpec::mergedOver(const StyleSpec& lower) const {
  StyleSpec merged = *this;
  mergeField(merged.fontName, lower.fontName);
  mergeField(merged.fontSize, lower.fontSize);
  mergeField(merged.color, lower.color);
  mergeField(merged.alignment, lower.alignment);
  mergeField(merged.line_height, lower.line_height);
  mergeField(merged.baseline_offset, lower.baseline_offset);
  return merged;
}

std::string StyleSpec::toString() const {
  std::string out;
  if (fontName) addPart(out, "fontName=" + *fontName);
  if (fontSize) addPart(out, "fontSize=" + platform::numberText(*fontSize));
  if (color) addPart(out, "color=" + color->toString());
  if (alignment) addPart(out, std::string("alignment=") + platform::toString(*alignment));
  if (line_height) addPart(out, "line_height=" + platform::numberText(*line_height));
  if (baseline_offset) addPart(out, "baseline_offset=" + platform::numberText(*baseline_offset));
  return out;
}
