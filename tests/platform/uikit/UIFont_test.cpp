/*
 * Tests font lookup against a registry holding the two system faces followed by the names listed
 * in the main bundle's fonts.txt. Names must match exactly. The last test shows the list is read
 * again from the bundle after resetForTests, so it clears the registry and points the bundle at a
 * scratch directory to control what is loaded.
 */
#include "platform/uikit/UIFont.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/TestHooks.h"
#include "support/TempDir.h"

namespace platform {
namespace {

// Lookup is sensitive to case and to trailing spaces. A comment line from the list and the empty
// string are never face names.
TEST(UIFont, FindsOnlyTheFacesTheBundleCarries) {
  struct Case {
    std::string name;
    bool found;
  } cases[] = {
      {"OpenSans", true},
      {"OpenSans-Light", true},
      {"OpenSans-Bold", true},
      {"OpenSans-Semibold", true},
      {"OpenSans-Italic", true},
      {"OpenSans-BoldItalic", true},
      {"OpenSans-Extrabold", true},
      {"Zarbuto-Icons", true},
      {".SFUIText", true},
      {"opensans", false},
      {"OpenSans ", false},
      {"Helvetica", false},
      {"", false},
      {"# Font faces", false},
  };
  // Only found faces are checked for name and size. A face that is not found gives an empty
  // optional, not an exception.
  for (const Case& c : cases) {
    std::optional<UIFont> font = UIFont::fontWithName(c.name, 12);
    EXPECT_EQ(font.has_value(), c.found) << c.name;
    if (font) {
      EXPECT_EQ(font->name(), c.name);
      EXPECT_EQ(font->pointSize(), 12);
    }
  }
}

TEST(UIFont, SystemFontAndSizes) {
  EXPECT_EQ(UIFont::systemFontSize(), 14);
  UIFont system = UIFont::systemFontOfSize(UIFont::systemFontSize());
  EXPECT_EQ(system.toString(), ".SFUIText 14");
  // The system face is found by its name, as the base style of styled text relies on.
  EXPECT_EQ(UIFont::fontWithName(system.fontName(), 14), system);
  EXPECT_EQ(UIFont::boldSystemFontOfSize(9).toString(), ".SFUIText-Bold 9");
  EXPECT_EQ(system.fontWithSize(20).pointSize(), 20);
  // Fonts compare by point size as well as by name.
  EXPECT_NE(system, system.fontWithSize(20));
}

TEST(UIFont, LineHeightIsTheNaturalHeightOfTheFaceAtItsSize) {
  UIFont light = *UIFont::fontWithName("OpenSans-Light", 18);
  // For this face the line height is 1.3618 times the point size, so it grows in proportion and
  // doubles from 18 to 36.
  EXPECT_NEAR(light.lineHeight(), 18 * 1.3618, 0.001);
  EXPECT_DOUBLE_EQ(light.fontWithSize(36).lineHeight(), 2 * light.lineHeight());
  EXPECT_GT(UIFont::systemFontOfSize(17).lineHeight(), 17);
}

TEST(UIFont, RegistryListsSystemFacesThenTheBundleList) {
  std::vector<std::string> names = UIFont::registeredFontNames();
  // Ten names in all: the two system faces come first, so the bundle list contributes eight,
  // starting with OpenSans at index 2.
  ASSERT_EQ(names.size(), 10u);
  EXPECT_EQ(names[0], ".SFUIText");
  EXPECT_EQ(names[2], "OpenSans");
  EXPECT_EQ(names.back(), "Zarbuto-Icons");
}

TEST(UIFont, RegistryIsReadFromTheMainBundleAgainAfterAReset) {
  test::TempDir scratch;
  const std::filesystem::path dir = scratch.path();
  // Blank lines and lines starting with # are skipped. Surrounding spaces and the trailing CR are
  // trimmed, which is why Spaced-Face is found.
  std::ofstream(dir / "fonts.txt") << "Custom-Face\n\n# a comment\n  Spaced-Face \r\n";
  // The reset comes before the new bundle path, so the next lookup reads this fonts.txt. The
  // earlier bundle faces are gone, but the system faces remain.
  resetForTests();
  NSBundle::setMainBundlePath(dir.string());
  EXPECT_TRUE(UIFont::fontWithName("Custom-Face", 10));
  EXPECT_TRUE(UIFont::fontWithName("Spaced-Face", 10));
  EXPECT_FALSE(UIFont::fontWithName("OpenSans", 10));
  EXPECT_TRUE(UIFont::fontWithName(".SFUIText", 10));

  // With no fonts.txt at all, the registry holds only the two system faces.
  std::filesystem::remove(dir / "fonts.txt");
  resetForTests();
  NSBundle::setMainBundlePath(dir.string());
  EXPECT_EQ(UIFont::registeredFontNames(),
            std::vector<std::string>({".SFUIText", ".SFUIText-Bold"}));
}

}  // namespace
}  // namespace platform
