/*
 * Tests UIColor's grey model (white plus alpha) and rgb model, plus pattern colours. It checks
 * their toString text, equality and component getters. A getter that cannot express the colour in
 * the requested model returns false and leaves its outputs untouched. That is why the tests preset
 * outputs to -1, to catch any write.
 */
#include "platform/uikit/UIColor.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(UIColor, StandardColoursHaveThePlatformModelsAndComponents) {
  struct Case {
    UIColor color;
    std::string text;
  } cases[] = {
      {UIColor::blackColor(), "grey(0 1)"},
      {UIColor::darkGrayColor(), "grey(0.333333 1)"},
      {UIColor::lightGrayColor(), "grey(0.666667 1)"},
      {UIColor::whiteColor(), "grey(1 1)"},
      {UIColor::grayColor(), "grey(0.5 1)"},
      {UIColor::redColor(), "rgb(1 0 0 1)"},
      {UIColor::greenColor(), "rgb(0 1 0 1)"},
      {UIColor::blueColor(), "rgb(0 0 1 1)"},
      {UIColor::cyanColor(), "rgb(0 1 1 1)"},
      {UIColor::yellowColor(), "rgb(1 1 0 1)"},
      {UIColor::magentaColor(), "rgb(1 0 1 1)"},
      {UIColor::orangeColor(), "rgb(1 0.5 0 1)"},
      {UIColor::purpleColor(), "rgb(0.5 0 0.5 1)"},
      {UIColor::brownColor(), "rgb(0.6 0.4 0.2 1)"},
      {UIColor::clearColor(), "grey(0 0)"},
      {UIColor(), "grey(0 1)"},
      {UIColor::colorWithPatternImage("stripes"), "pattern(stripes)"},
  };
  // The text fixes which model each standard colour uses: black through gray are grey, the hues
  // are rgb, and a default-constructed colour is opaque grey black.
  for (const Case& c : cases) EXPECT_EQ(c.color.toString(), c.text);
  double white = -1;
  // A null alpha pointer is accepted here. The white comes back as exactly 1/3, not the rounded
  // 0.333333 that toString prints.
  EXPECT_TRUE(UIColor::darkGrayColor().getWhite(&white, nullptr));
  EXPECT_EQ(white, 1.0 / 3.0);
}

TEST(UIColor, ComponentsAreKeptUnclamped) {
  // The values 300/255, -0.5, 2 and 1.5 all lie outside 0..1, and the getter returns each one
  // unchanged.
  UIColor c = UIColor::colorWithRed(300.0 / 255.0, -0.5, 2, 1.5);
  double r, g, b, a;
  ASSERT_TRUE(c.getRed(&r, &g, &b, &a));
  EXPECT_EQ(r, 300.0 / 255.0);
  EXPECT_EQ(g, -0.5);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(a, 1.5);
}

TEST(UIColor, EqualityFollowsModelAndComponents) {
  // Equality compares the model as well as the components, so white in grey differs from rgb(1, 1,
  // 1).
  EXPECT_EQ(UIColor::whiteColor(), UIColor::colorWithWhite(1, 1));
  EXPECT_NE(UIColor::whiteColor(), UIColor::colorWithRed(1, 1, 1, 1));
  EXPECT_EQ(UIColor::redColor(), UIColor::colorWithRed(1, 0, 0, 1));
  EXPECT_NE(UIColor::redColor(), UIColor::colorWithRed(1, 0, 0, 0.5));
  EXPECT_NE(UIColor::colorWithPatternImage("a"), UIColor::colorWithPatternImage("b"));
}

TEST(UIColor, ReadingComponentsByModel) {
  double r = -1, g = -1, b = -1, a = -1, w = -1;
  // A grey colour reads as rgb by repeating its white in r, g and b. An rgb colour refuses
  // getWhite, and w stays -1.
  EXPECT_TRUE(UIColor::grayColor().getRed(&r, &g, &b, &a));
  EXPECT_EQ(std::vector<double>({r, g, b, a}), std::vector<double>({0.5, 0.5, 0.5, 1}));
  EXPECT_FALSE(UIColor::redColor().getWhite(&w, &a));
  EXPECT_EQ(w, -1);
  UIColor pattern = UIColor::colorWithPatternImage("stripes");
  r = -1;
  EXPECT_FALSE(pattern.getRed(&r, &g, &b, &a));
  EXPECT_EQ(r, -1);
  double h, s, v;
  EXPECT_FALSE(pattern.getHue(&h, &s, &v, &a));
  // Giving a pattern colour a new alpha leaves it equal to the original pattern, while an rgb
  // colour takes the new alpha.
  EXPECT_EQ(pattern.colorWithAlphaComponent(0.5), pattern);
  EXPECT_EQ(UIColor::redColor().colorWithAlphaComponent(0.25).toString(), "rgb(1 0 0 0.25)");
}

TEST(UIColor, HueSaturationBrightnessRoundTrip) {
  struct Case {
    UIColor color;
    double h, s, v;
  } cases[] = {
      {UIColor::redColor(), 0, 1, 1},
      {UIColor::greenColor(), 1.0 / 3.0, 1, 1},
      {UIColor::blueColor(), 2.0 / 3.0, 1, 1},
      {UIColor::orangeColor(), 30.0 / 360.0, 1, 1},
      {UIColor::grayColor(), 0, 0, 0.5},
      {UIColor::colorWithRed(0.2, 0.4, 0.1, 0.7), 100.0 / 360.0, 0.75, 0.4},
  };
  // Each case checks getHue against known values, then rebuilds the colour with colorWithHue and
  // compares rgb within 1e-12. Example: for (0.2, 0.4, 0.1) the max is green 0.4 and the min 0.1,
  // so v = 0.4 and s = 0.3 / 0.4 = 0.75. The hue is h = (2 + (0.1 - 0.2) / 0.3) / 6 = 100 / 360.
  for (const Case& c : cases) {
    double h, s, v, a;
    ASSERT_TRUE(c.color.getHue(&h, &s, &v, &a)) << c.color.toString();
    EXPECT_NEAR(h, c.h, 1e-12) << c.color.toString();
    EXPECT_NEAR(s, c.s, 1e-12) << c.color.toString();
    EXPECT_NEAR(v, c.v, 1e-12) << c.color.toString();
    UIColor back = UIColor::colorWithHue(h, s, v, a);
    double r0, g0, b0, a0, r1, g1, b1, a1;
    c.color.getRed(&r0, &g0, &b0, &a0);
    back.getRed(&r1, &g1, &b1, &a1);
    EXPECT_NEAR(r0, r1, 1e-12);
    EXPECT_NEAR(g0, g1, 1e-12);
    EXPECT_NEAR(b0, b1, 1e-12);
    EXPECT_EQ(a0, a1);
  }
}

}  // namespace
}  // namespace platform
