/*
 * Checks Globals' shared fonts and colours and IconFont's glyph table. Each accessor returns one
 * lasting object, even when several threads use it first at the same moment. Each font prints as
 * its face name and point size. Each colour equals the RGBA value of its hex notation or a
 * standard colour. An alias shares its object, while lookalike colours are separate objects with
 * equal values. The glyph table has 36 distinct single ASCII characters, each with a numbered twin
 * and a unique name, in one fixed order.
 */
#include "ui/Globals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/SharedQueue.h"
#include "platform/foundation/Log.h"
#include "text/ColorNotation.h"
#include "ui/IconFont.h"

namespace {

using platform::UIColor;

// Whether threads that use these members first, all at once, all get the same objects.
bool firstUseFromManyThreadsAgrees() {
  // Eight threads each record the addresses of three shared objects, and the run agrees only if
  // every thread saw thread 0's addresses.
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  const void* seen[kThreads][3] = {};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread spins until all eight have started, so their first calls overlap as closely as
      // the threads allow.
      ++ready;
      while (ready < kThreads) {
      }
      seen[t][0] = &Globals::colour897C5E();
      seen[t][1] = &Globals::colourFdad0e();
      seen[t][2] = &sharedOperationQueue();
    });
  }
  for (std::thread& thread : threads) thread.join();
  bool agree = true;
  for (int t = 1; t < kThreads; ++t) {
    for (int k = 0; k < 3; ++k) {
      if (seen[t][k] != seen[0][k]) {
        // This prints in the child process, so it shows in the death test's output when the check
        // fails.
        std::fprintf(stderr, "thread %d got another object %d than thread 0\n", t, k);
        agree = false;
      }
    }
  }
  return agree;
}

TEST(Globals, FirstUseFromManyThreadsCreatesOneObject) {
  // The members must be first used here, whichever tests ran before in this process: the check
  // runs in a fresh process of this program (a death test started anew, not forked).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the child, the exit code carries the result: 0 when all threads agreed, 1 otherwise. The
  // empty pattern accepts any output.
  EXPECT_EXIT(std::exit(firstUseFromManyThreadsAgrees() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(Globals, FontsAreTheBundleFacesAtTheirSizes) {
  struct Case {
    const platform::UIFont& font;
    std::string text;
  } cases[] = {
      {Globals::iconFont(), "Zarbuto-Icons 18"},
      {Globals::iconFontLarge(), "Zarbuto-Icons 33"},
      {Globals::lightFont(), "OpenSans-Light 18"},
      {Globals::boldFont(), "OpenSans-Bold 18"},
      {Globals::semiboldFont(), "OpenSans-Semibold 12"},
  };
  // toString gives the face name and point size, for example "OpenSans-Semibold 12".
  for (const Case& c : cases) EXPECT_EQ(c.font.toString(), c.text);
  // Two calls return the same font object, not just equal fonts.
  EXPECT_EQ(&Globals::iconFont(), &Globals::iconFont());
}

TEST(Globals, ColoursAreTheirNotationsAndStandardColours) {
  auto rgb = [](int r, int g, int b, int a) {
    // Each byte is divided by 255, so an alpha byte of 0xaa is 170/255 and 255 is fully opaque.
    return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, a / 255.0);
  };
  struct Case {
    const UIColor& colour;
    UIColor expected;
  } cases[] = {
      {Globals::colour5e190b(), rgb(0x5e, 0x19, 0x0b, 255)},
      {Globals::colourWhite(), UIColor::whiteColor()},
      {Globals::colour68B213(), rgb(0x68, 0xb2, 0x13, 255)},
      {Globals::colourA29476(), rgb(0xa2, 0x94, 0x76, 255)},
      {Globals::colourF0ede8(), rgb(0xf0, 0xed, 0xe8, 255)},
      {Globals::colourD95b43(), rgb(0xd9, 0x5b, 0x43, 255)},
      {Globals::colourD95b43Alias(), rgb(0xd9, 0x5b, 0x43, 255)},
      {Globals::colour9acb22(), rgb(0x9a, 0xcb, 0x22, 255)},
      {Globals::colourRed(), UIColor::redColor()},
      {Globals::colour7f1616aa(), rgb(0x7f, 0x16, 0x16, 0xaa)},
      {Globals::colour9acb22b(), rgb(0x9a, 0xcb, 0x22, 255)},
      {Globals::colourFdad0e(), rgb(0xfd, 0xad, 0x0e, 255)},
      {Globals::colour79BC16(), rgb(0x79, 0xbc, 0x16, 255)},
      {Globals::colour94cf3c(), rgb(0x94, 0xcf, 0x3c, 255)},
      {Globals::colourWhiteMap(), UIColor::whiteColor()},
      {Globals::colour897C5E(), rgb(0x89, 0x7c, 0x5e, 255)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.colour, c.expected) << c.expected.toString();
}

TEST(Globals, AliasIsTheSameObjectAndLookalikesAreTheirOwn) {
  // The alias returns the very object of the colour it names.
  EXPECT_EQ(&Globals::colourD95b43Alias(), &Globals::colourD95b43());
  EXPECT_EQ(Globals::colour9acb22b(), Globals::colour9acb22());
  // These lookalikes compare equal but are distinct objects, so changing one could never change
  // the other.
  EXPECT_NE(&Globals::colour9acb22b(), &Globals::colour9acb22());
  EXPECT_EQ(Globals::colourWhiteMap(), Globals::colourWhite());
  EXPECT_NE(&Globals::colourWhiteMap(), &Globals::colourWhite());
}

TEST(IconFont, GlyphsAreDistinctSingleAsciiCharactersInTableOrder) {
  const char* const named[] = {
      IconFont::myPlacesFull,  IconFont::notificationsFull,
      IconFont::settingsFull,  IconFont::infoFull,
      IconFont::searchFull,    IconFont::myPlaces,
      IconFont::notifications, IconFont::settings,
      IconFont::info,          IconFont::map,
      IconFont::menu,          IconFont::search,
      IconFont::expand,        IconFont::collapse,
      IconFont::placeMarker,   IconFont::reserve,
      IconFont::open,          IconFont::back,
      IconFont::share,         IconFont::camera,
      IconFont::call,          IconFont::favorite,
      IconFont::favoriteFull,  IconFont::visited,
      IconFont::visitedFull,   IconFont::toVisit,
      IconFont::toVisitFull,   IconFont::filters,
      IconFont::ticked,        IconFont::unticked,
      IconFont::mapFull,       IconFont::noPhone,
      IconFont::delete_,       IconFont::warning,
      IconFont::locationOff,   IconFont::locationOn,
  };
  const char* const numbered[] = {
      IconFont::glyph01, IconFont::glyph02, IconFont::glyph03, IconFont::glyph04, IconFont::glyph05,
      IconFont::glyph06, IconFont::glyph07, IconFont::glyph08, IconFont::glyph09, IconFont::glyph10,
      IconFont::glyph11, IconFont::glyph12, IconFont::glyph13, IconFont::glyph14, IconFont::glyph15,
      IconFont::glyph16, IconFont::glyph17, IconFont::glyph18, IconFont::glyph19, IconFont::glyph20,
      IconFont::glyph21, IconFont::glyph22, IconFont::glyph23, IconFont::glyph24, IconFont::glyph25,
      IconFont::glyph26, IconFont::glyph27, IconFont::glyph28, IconFont::glyph29, IconFont::glyph30,
      IconFont::glyph31, IconFont::glyph32, IconFont::glyph33, IconFont::glyph34, IconFont::glyph35,
      IconFont::glyph36,
  };
  std::string all;
  // For each index, the named glyph must be one byte below 0x80 and equal the numbered glyph at
  // the same place.
  for (size_t i = 0; i < std::size(named); ++i) {
    ASSERT_EQ(std::string(named[i]).size(), 1u);
    EXPECT_LT(static_cast<unsigned char>(named[i][0]), 0x80);
    EXPECT_STREQ(numbered[i], named[i]);
    all += named[i];
  }
  // The concatenation fixes both the characters and their order; the set size of 36 proves none
  // repeats.
  EXPECT_EQ(all, "12348ABCDEFHKLMNOPRSTUVWXYZdefnstvwx");
  EXPECT_EQ(std::set<char>(all.begin(), all.end()).size(), 36u);

  // Every glyph has its own name, in the same order.
  ASSERT_EQ(std::size(IconFont::kNamed), std::size(named));
  std::set<std::string> names;
  for (size_t i = 0; i < std::size(named); ++i) {
    EXPECT_STREQ(IconFont::kNamed[i].glyph, named[i]);
    EXPECT_TRUE(names.insert(IconFont::kNamed[i].name).second) << IconFont::kNamed[i].name;
    EXPECT_NE(std::string(IconFont::kNamed[i].shownAt), "");
  }
}

}  // namespace
