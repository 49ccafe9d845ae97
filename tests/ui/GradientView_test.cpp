/*
 * Checks GradientView, which paints an optional gradient over the view and an optional border on
 * each side. renderView records what is painted as text lines. gradient() exposes the built
 * gradient object, so tests can see when it is rebuilt. Setting the colour or location lists
 * rebuilds the gradient, while mode and direction changes only redraw. Borders are one device
 * pixel thick when thin borders are on and one point otherwise, and side borders stop short of the
 * top and bottom ones. In the dimmed tint mode, the gradient uses the dimmed colours if given,
 * else greys of each colour's brightness.
 */
#include "ui/GradientView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/uikit/UIScreen.h"

using platform::CGRect;
using platform::UIColor;
using platform::UIScreen;
using platform::UIViewTintAdjustmentMode;

namespace {

std::shared_ptr<GradientView> makeView(double w = 100, double h = 50) {
  // The default view is 100 by 50 points, the size all expected coordinates assume.
  return std::make_shared<GradientView>(CGRect::make(0, 0, w, h));
}

std::string drawn(GradientView& view) {
  return platform::renderView(view).toString();
}

const UIColor kRed = UIColor::colorWithRed(1, 0, 0, 1);
// kBlue has half alpha, so the printed colours show whether alpha is kept.
const UIColor kBlue = UIColor::colorWithRed(0, 0, 1, 0.5);

TEST(GradientViewTest, NewViewPaintsNothing) {
  auto view = makeView();
  EXPECT_EQ(view->gradient(), nullptr);
  EXPECT_EQ(drawn(*view), "");
}

TEST(GradientViewTest, BordersAreOneDevicePixelAndSidesStopShortOfTopAndBottom) {
  // Scale 2 makes a thin border 1/2 = 0.5 points thick.
  UIScreen::mainScreen().setScale(2);
  struct Case {
    const char* name;
    bool top, right, bottom, left, thin;
    const char* expected;
  };
  const Case cases[] = {
      {"top and left", true, false, false, true, true,
       "fill (0, 0, 100, 0.5) rgb(1 0 0 1)\n"
       "fill (0, 0.5, 0.5, 49.5) rgb(1 0 0 1)"},
      {"all four", true, true, true, true, true,
       "fill (0, 0, 100, 0.5) rgb(1 0 0 1)\n"
       "fill (99.5, 0.5, 0.5, 49) rgb(1 0 0 1)\n"
       "fill (0, 49.5, 100, 0.5) rgb(1 0 0 1)\n"
       "fill (0, 0.5, 0.5, 49) rgb(1 0 0 1)"},
      {"sides only", false, true, false, true, true,
       "fill (99.5, 0, 0.5, 50) rgb(1 0 0 1)\n"
       "fill (0, 0, 0.5, 50) rgb(1 0 0 1)"},
      {"bottom and right, one point", false, true, true, false, false,
       "fill (99, 0, 1, 49) rgb(1 0 0 1)\n"
       "fill (0, 49, 100, 1) rgb(1 0 0 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto view = makeView();
    view->setDrawsThinBorders(c.thin);
    if (c.top) view->setTopBorderColor(kRed);
    if (c.right) view->setRightBorderColor(kRed);
    if (c.bottom) view->setBottomBorderColor(kRed);
    if (c.left) view->setLeftBorderColor(kRed);
    // The fills are painted in the order top, right, bottom, left, which the expected text
    // follows.
    EXPECT_EQ(drawn(*view), c.expected);
  }
}

TEST(GradientViewTest, BorderWidthFollowsTheScreenScale) {
  // At scale 3, a thin border is 1/3 point, printed as 0.333333.
  UIScreen::mainScreen().setScale(3);
  auto view = makeView(30, 30);
  view->setTopBorderColor(kBlue);
  // The fill keeps kBlue's half alpha.
  EXPECT_EQ(drawn(*view), "fill (0, 0, 30, 0.333333) rgb(0 0 1 0.5)");
}

TEST(GradientViewTest, GradientEndPointsByModeAndDirection) {
  struct Case {
    GradientView::Mode mode;
    GradientView::Direction direction;
    const char* expected;
  };
  const char* stops = "[rgb(1 0 0 1)@0, rgb(0 0 1 0.5)@1]";
  const Case cases[] = {
      {GradientView::Mode::linear, GradientView::Direction::vertical,
       "linear (0, 0) -> (0, 50) after "},
      {GradientView::Mode::linear, GradientView::Direction::horizontal,
       "linear (0, 0) -> (100, 0) after "},
      {GradientView::Mode::radial, GradientView::Direction::vertical,
       "radial (50, 25) r0 -> (50, 25) r25 after "},
      {GradientView::Mode::radial, GradientView::Direction::horizontal,
       "radial (50, 25) r0 -> (50, 25) r25 after "},
  };
  for (const Case& c : cases) {
    auto view = makeView();
    view->setColors(GradientView::Colors{kRed, kBlue});
    view->setMode(c.mode);
    view->setDirection(c.direction);
    EXPECT_EQ(drawn(*view), std::string(c.expected) + stops);
  }
}

TEST(GradientViewTest, GradientIsPaintedBeneathTheBorders) {
  UIScreen::mainScreen().setScale(2);
  auto view = makeView();
  view->setColors(GradientView::Colors{kRed, kBlue});
  view->setBottomBorderColor(kRed);
  // The gradient is painted first, so the border fill lies over it.
  EXPECT_EQ(drawn(*view),
            "linear (0, 0) -> (0, 50) after [rgb(1 0 0 1)@0, rgb(0 0 1 0.5)@1]\n"
            "fill (0, 49.5, 100, 0.5) rgb(1 0 0 1)");
}

TEST(GradientViewTest, SettingTheSameColoursAgainRebuildsTheGradient) {
  auto view = makeView();
  view->setColors(GradientView::Colors{kRed, kBlue});
  auto first = view->gradient();
  ASSERT_NE(first, nullptr);
  view->setColors(GradientView::Colors{kRed, kBlue});
  // Equal colours still produce a new gradient object.
  EXPECT_NE(view->gradient(), first);
  // Mode changes only redraw.
  auto second = view->gradient();
  view->setMode(GradientView::Mode::radial);
  // A mode change keeps the same gradient object and only marks the view for redrawing.
  EXPECT_EQ(view->gradient(), second);
  EXPECT_TRUE(view->needsDisplay());
}

TEST(GradientViewTest, LocationsAreUsedOnlyWhenTheyMatchTheColours) {
  struct Case {
    std::optional<std::vector<double>> locations;
    const char* expected;
  };
  const Case cases[] = {
      {std::nullopt, "[rgb(1 0 0 1)@0, rgb(0 0 1 0.5)@0.5, rgb(1 0 0 1)@1]"},
      {std::vector<double>{0, 0.2, 0.9}, "[rgb(1 0 0 1)@0, rgb(0 0 1 0.5)@0.2, rgb(1 0 0 1)@0.9]"},
      {std::vector<double>{0.3}, "[rgb(1 0 0 1)@0, rgb(0 0 1 0.5)@0.5, rgb(1 0 0 1)@1]"},
      {std::vector<double>{0, 0.1, 0.2, 0.3},
       "[rgb(1 0 0 1)@0, rgb(0 0 1 0.5)@0.5, rgb(1 0 0 1)@1]"},
  };
  for (const Case& c : cases) {
    auto view = makeView();
    // Locations are set before the colours, and the colour change applies them.
    view->setLocations(c.locations);
    view->setColors(GradientView::Colors{kRed, kBlue, kRed});
    ASSERT_NE(view->gradient(), nullptr);
    EXPECT_EQ(view->gradient()->toString(), c.expected);
  }
}

TEST(GradientViewTest, NoColoursOrAnEmptyListPaintsNoGradient) {
  auto view = makeView();
  // An empty list and no list both leave no gradient, and nothing is drawn.
  view->setColors(GradientView::Colors{});
  EXPECT_EQ(view->gradient(), nullptr);
  view->setColors(std::nullopt);
  EXPECT_EQ(view->gradient(), nullptr);
  EXPECT_EQ(drawn(*view), "");
}

TEST(GradientViewTest, GreyColoursBecomeEqualRGBColours) {
  auto view = makeView();
  // A white-and-alpha grey becomes an RGB colour with three equal parts, so 0.25 grey gives
  // rgb(0.25 0.25 0.25 1).
  view->setColors(GradientView::Colors{UIColor::colorWithWhite(0.25, 1), UIColor::whiteColor()});
  EXPECT_EQ(view->gradient()->toString(), "[rgb(0.25 0.25 0.25 1)@0, rgb(1 1 1 1)@1]");
}

TEST(GradientViewTest, DimmedViewPaintsGreysOfTheColoursBrightness) {
  auto view = makeView();
  view->setColors(GradientView::Colors{kRed, UIColor::colorWithRed(0.2, 0.6, 0.4, 0.5),
                                       UIColor::colorWithPatternImage("tile")});
  view->setTintAdjustmentMode(UIViewTintAdjustmentMode::dimmed);
  ASSERT_NE(view->gradient(), nullptr);
  // Each colour becomes a grey of its brightness with its own alpha kept: red gives 1, (0.2, 0.6,
  // 0.4) gives 0.6 at alpha 0.5. The pattern colour gives clear black.
  EXPECT_EQ(view->gradient()->toString(),
            "[rgb(1 1 1 1)@0, rgb(0.6 0.6 0.6 0.5)@0.5, rgb(0 0 0 0)@1]");
  view->setTintAdjustmentMode(UIViewTintAdjustmentMode::normal);
  // Returning to the normal mode rebuilds the gradient from the original colours.
  EXPECT_EQ(view->gradient()->colors().front(), kRed);
}

TEST(GradientViewTest, DimmedColoursWinOverAutomaticDimming) {
  auto view = makeView();
  view->setColors(GradientView::Colors{kRed});
  view->setDimmedColors(GradientView::Colors{kBlue});
  view->setTintAdjustmentMode(UIViewTintAdjustmentMode::dimmed);
  // When dimmed colours are given, they replace the automatic greys; a single colour sits at
  // location 0.
  EXPECT_EQ(view->gradient()->toString(), "[rgb(0 0 1 0.5)@0]");
}

TEST(GradientViewTest, WithoutAutomaticDimmingTheGradientWaitsForTheNextList) {
  auto view = makeView();
  // With automatic dimming off, a tint mode change does not rebuild the gradient.
  view->setAutomaticallyDims(false);
  view->setColors(GradientView::Colors{kRed});
  view->setDimmedColors(GradientView::Colors{kBlue});
  view->setTintAdjustmentMode(UIViewTintAdjustmentMode::dimmed);
  EXPECT_EQ(view->gradient()->toString(), "[rgb(1 0 0 1)@0]");
  // Setting a list rebuilds with the colours of the dimmed state.
  view->setLocations(std::nullopt);
  EXPECT_EQ(view->gradient()->toString(), "[rgb(0 0 1 0.5)@0]");
}

TEST(GradientViewTest, DimmingWithoutDimmedColoursOrAutomaticDimmingKeepsTheColours) {
  auto view = makeView();
  view->setAutomaticallyDims(false);
  view->setTintAdjustmentMode(UIViewTintAdjustmentMode::dimmed);
  // With neither dimmed colours nor automatic dimming, the gradient keeps the given colours even
  // though the view is dimmed.
  view->setColors(GradientView::Colors{kRed});
  EXPECT_EQ(view->gradient()->toString(), "[rgb(1 0 0 1)@0]");
}

}  // namespace
