#include "text/FontFallback.h"

#include <cstdio>
#include <string>

#include "platform/foundation/Log.h"

platform::UIFont fontOrSystemFont(std::string_view name, double size) {
  if (std::optional<platform::UIFont> font = platform::UIFont::fontWithName(name, size)) {
    return *font;
  }
  char points[32];
  std::snprintf(points, sizeof points, "%g", size);
  platform::log("Font " + platform::debugForm(name) + " not found; using the system font at " +
                points + " points");
  return platform::UIFont::systemFontOfSize(size);
}
