/*
 * Checks that fontOrSystemFont returns the named face when it exists and otherwise the system font
 * at the same size. Exactly one console line is printed, and only in the fallback case, which
 * includes an empty name.
 */
#include "text/FontFallback.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"

namespace {

TEST(FontFallback, MissingFaceFallsBackToTheSystemFontWithOneLine) {
  struct Case {
    std::string name;
    double size;
    std::string font;
    std::string line;
  } cases[] = {
      {"OpenSans-Light", 18, "OpenSans-Light 18", ""},
      {"Zarbuto-Icons", 33, "Zarbuto-Icons 33", ""},
      {"OpenSans-Thin", 18, ".SFUIText 18",
       "Font \"OpenSans-Thin\" not found; using the system font at 18 points"},
      {"", 12.5, ".SFUIText 12.5", "Font \"\" not found; using the system font at 12.5 points"},
  };
  for (const Case& c : cases) {
    platform::LogCapture log;
    EXPECT_EQ(fontOrSystemFont(c.name, c.size).toString(), c.font);
    EXPECT_EQ(log.text(), c.line);
  }
}

}  // namespace
