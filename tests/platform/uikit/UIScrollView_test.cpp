/*
 * Tests zooming in UIScrollView. The delegate names the view to zoom, and the scroll view clamps
 * the scale to its minimum and maximum. It then scales that view with a transform, sets
 * contentSize to the scaled size and adjusts the offset. The fixture is its own delegate. After
 * each zoom it sets vertical insets that centre content shorter than the view, and the expected
 * offsets below depend on those insets.
 */
#include "platform/uikit/UIScrollView.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIImageView.h"

namespace platform {
namespace {

// A scroll view of 400 x 600 zooming a 2000 x 1000 view, whose delegate logs the zooms.
class ZoomTest : public ::testing::Test, public UIScrollViewDelegate {
 protected:
  ZoomTest() {
    scroll_->addSubview(content_);
    scroll_->setScrollDelegate(this);
    scroll_->setMinimumZoomScale(0.2);
    scroll_->setMaximumZoomScale(1.2);
  }
  // Clears the delegate so the scroll view keeps no pointer to the destroyed fixture.
  ~ZoomTest() override { scroll_->setScrollDelegate(nullptr); }

  UIView* viewForZoomingInScrollView(UIScrollView&) override { return zooming_; }
  void scrollViewDidZoom(UIScrollView& s) override {
    zooms_.push_back(s.zoomScale());
    // Centres the content while it is smaller than the view, as a picture page does.
    const CGFloat v = std::max(0.0, (600 - s.zoomScale() * 1000) / 2);
    s.setContentInset({v, 0, v, 0});
  }

  std::shared_ptr<UIScrollView> scroll_ =
      std::make_shared<UIScrollView>(CGRect::make(0, 0, 400, 600));
  std::shared_ptr<UIView> content_ = std::make_shared<UIView>(CGRect::make(0, 0, 2000, 1000));
  // Tests set this to null so the delegate offers nothing to zoom.
  UIView* zooming_ = content_.get();
  std::vector<CGFloat> zooms_;
};

TEST_F(ZoomTest, AZoomScalesTheZoomingViewAndTheContentWithinTheScales) {
  scroll_->setZoomScale(0.1);
  EXPECT_EQ(scroll_->zoomScale(), 0.2) << "kept at the minimum";
  EXPECT_EQ(content_->transform(), CGAffineTransform::makeScale(0.2, 0.2));
  // 2000 x 1000 at scale 0.2 gives 400 x 200.
  EXPECT_EQ(scroll_->contentSize(), (CGSize{400, 200}));
  EXPECT_EQ(content_->center(), (CGPoint{200, 100})) << "the scaled view starts at the origin";
  // -200 is the top inset set by scrollViewDidZoom, so the content sits centred in the view.
  EXPECT_EQ(scroll_->contentOffset(), (CGPoint{0, -200})) << "inside the content and its insets";
  scroll_->setZoomScale(5);
  EXPECT_EQ(scroll_->zoomScale(), 1.2) << "kept at the maximum";
  EXPECT_EQ(zooms_, (std::vector<CGFloat>{0.2, 1.2}));
}

TEST_F(ZoomTest, ZoomingToARectangleFillsTheViewWithItAndCentresIt) {
  scroll_->setZoomScale(0.2);
  // 0.75 of the view around the point (1000, 500) of the content: 300 x 450.
  scroll_->zoomToRect(CGRect::make(850, 275, 300, 450), false);
  // min(400 / 300, 600 / 450) = 1.333 is more than the maximum.
  EXPECT_EQ(scroll_->zoomScale(), 1.2);
  EXPECT_EQ(scroll_->contentSize(), (CGSize{2400, 1200}));
  EXPECT_EQ(scroll_->contentInset(), UIEdgeInsets{});
  EXPECT_EQ(scroll_->contentOffset(), (CGPoint{1000, 300})) << "(1000, 500) x 1.2 in the middle";
  // min(400 / 1000, 600 / 1000) = 0.4, so the content is 800 x 400 with insets of 100. The rect's
  // centre (2400, 1400) x 0.4 = (960, 560) would need an offset of (760, 260). That offset is
  // clamped to the largest x, 800 - 400 = 400, and the largest y, 400 + 100 - 600 = -100.
  scroll_->zoomToRect(CGRect::make(1900, 900, 1000, 1000), false);
  EXPECT_EQ(scroll_->zoomScale(), 0.4);
  EXPECT_EQ(scroll_->contentOffset(), (CGPoint{400, -100})) << "kept inside the content";
}

TEST_F(ZoomTest, ZoomingKeepsTheMiddleOfTheVisibleArea) {
  scroll_->setZoomScale(1.0);
  scroll_->setContentOffset({800, 200});  // the middle shows (1000, 500)
  // The middle point (1000, 500) becomes (500, 250) at scale 0.5. Subtracting half the view, (200,
  // 300), gives (300, -50). The y is allowed because the top inset is now (600 - 500) / 2 = 50.
  scroll_->setZoomScale(0.5);
  EXPECT_EQ(scroll_->contentOffset(), (CGPoint{300, -50}));
}

TEST_F(ZoomTest, NothingZoomsWithoutAZoomingView) {
  // With no zooming view, setZoomScale and zoomToRect leave the scale at 1, call no delegate
  // method and leave the transform as identity.
  zooming_ = nullptr;
  scroll_->setZoomScale(1.0);
  scroll_->zoomToRect(CGRect::make(0, 0, 100, 100), false);
  EXPECT_EQ(scroll_->zoomScale(), 1);
  EXPECT_TRUE(zooms_.empty());
  EXPECT_EQ(content_->transform(), CGAffineTransform{});
}

TEST_F(ZoomTest, PointsConvertThroughTheZoom) {
  auto window = std::make_shared<UIView>(CGRect::make(0, 0, 400, 600));
  window->addSubview(scroll_);
  scroll_->setZoomScale(0.5);
  scroll_->setContentOffset({0, 0});
  // At scale 0.5 with offset 0, the content point (200, 100) lands at (100, 50) in the parent, and
  // converting back returns the original point.
  EXPECT_EQ(content_->convertPoint({200, 100}, window.get()), (CGPoint{100, 50}));
  EXPECT_EQ(content_->convertPointFromView({100, 50}, window.get()), (CGPoint{200, 100}));
  EXPECT_EQ(content_->convertRect(CGRect::make(0, 0, 400, 200), nullptr),
            CGRect::make(0, 0, 200, 100));
}

}  // namespace
}  // namespace platform
