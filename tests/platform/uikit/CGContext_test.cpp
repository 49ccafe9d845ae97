/*
 * Tests a recording drawing context, which keeps each drawing call as a line of text returned by
 * toString. The Painted view draws a linear gradient and a top line one device pixel high;
 * renderView makes a context current only while the view draws and clears the view's needsDisplay.
 * The gradient tests check that colours keep their own colour spaces, that missing locations are
 * spread evenly, that a location count differing from the colour count throws, and that radial
 * gradients record centres and radii.
 */
#include "platform/uikit/CGContext.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"

namespace platform {
namespace {

// Paints a vertical gradient and a top border one device pixel high.
class Painted : public UIView {
 public:
  using UIView::UIView;
  void drawRect(CGRect) override {
    CGContext* context = UIGraphicsGetCurrentContext();
    // Outside renderView there is no current context, so nothing is drawn.
    if (!context) return;
    auto gradient = CGGradient::create(*CGColorSpaceCreateDeviceRGB(),
                                       {UIColor::redColor(), UIColor::blueColor()}, std::nullopt);
    const CGFloat h = bounds().height();
    context->drawLinearGradient(gradient, {0, 0}, {0, h},
                                CGGradientDrawingOptions::drawsAfterEndLocation);
    // The height of one device pixel in points; the expected 0.5 in the recorded fill matches a
    // screen scale of 2.
    const CGFloat t = 1 / UIScreen::mainScreen().scale();
    context->setFillColor(UIColor::blackColor());
    context->fillRect(CGRect::make(0, 0, bounds().width(), t));
  }
};

TEST(CGContextTest, AViewDrawsIntoARecordingContext) {
  Painted view(CGRect::make(0, 0, 100, 50));
  // A context is current only while renderView runs; none is current before or after.
  EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
  CGContext context = renderView(view);
  EXPECT_EQ(context.toString(),
            "linear (0, 0) -> (0, 50) after [rgb(1 0 0 1)@0, rgb(0 0 1 1)@1]\n"
            "fill (0, 0, 100, 0.5) grey(0 1)");
  EXPECT_FALSE(view.needsDisplay());
  EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

TEST(CGContextTest, GradientsKeepTheirColoursAndCheckTheirLocations) {
  auto space = CGColorSpaceCreateDeviceRGB();
  auto g = CGGradient::create(
      *space, {UIColor::colorWithWhite(0.5, 1), UIColor::redColor(), UIColor::blueColor()},
      std::nullopt);
  // Without locations, three colours are spread at 0, 0.5 and 1, and the grey keeps its monochrome
  // space instead of being turned into RGB.
  EXPECT_EQ(g->toString(), "[grey(0.5 1)@0, rgb(1 0 0 1)@0.5, rgb(0 0 1 1)@1]");
  EXPECT_EQ(CGColorSpaceModelOfColor(g->colors()[0]), CGColorSpaceModel::monochrome);
  LogCapture console;
  // One colour with two locations throws.
  EXPECT_THROW(CGGradient::create(*space, {UIColor::redColor()}, std::vector<CGFloat>{0, 1}),
               std::exception);
}

TEST(CGContextTest, RadialGradientsRecordCentresAndRadii) {
  CGContext context;
  // A single colour with its one location at 0.
  auto g = CGGradient::create(*CGColorSpaceCreateDeviceRGB(), {UIColor::redColor()},
                              std::vector<CGFloat>{0});
  context.drawRadialGradient(g, {50, 25}, 0, {50, 25}, 25,
                             CGGradientDrawingOptions::drawsAfterEndLocation);
  EXPECT_EQ(context.toString(), "radial (50, 25) r0 -> (50, 25) r25 after [rgb(1 0 0 1)@0]");
}

}  // namespace
}  // namespace platform
