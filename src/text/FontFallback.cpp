/*
 * Resolves a named font face, falling back to the system font at the same size after one console
 * line naming the missing face and the size used.
 */
#include "text/FontFallback.h"

#include <string>

#include "platform/foundation/Log.h"
#include "platform/foundation/NumberText.h"

platform::UIFont fontOrSystemFont(std::string_view name, double size) {
  if (std::optional<platform::UIFont> font = platform::UIFont::fontWithName(name, size)) {
    return *font;
  }
  platform::log("Font " + platform::debugForm(name) + " not found; using the system font at " +
                platform::numberText(size) + " points");
  return platform::UIFont::systemFontOfSize(size);
}
