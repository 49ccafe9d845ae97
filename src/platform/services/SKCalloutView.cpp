/*
 * Builds the map callout's default layout: four subviews in fixed frames, with a grey arrow on the
 * right button. Each button's tap is routed to the delegate, which is held weakly and locked at
 * tap time.
 */
#include "platform/services/SKCalloutView.h"

#include "platform/uikit/UIImage.h"

namespace platform {
namespace {

// The kit's arrow picture of the right button: 20 x 20 points of grey at scale 2.
std::shared_ptr<const UIImage> arrowPicture() {
  // The picture is built once, on the first call, and shared by every callout. 40 x 40 pixels at
  // scale 2 give the 20 x 20 points.
  static const auto picture = [] {
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 40 * 40; ++i) rgba.insert(rgba.end(), {128, 128, 128, 255});
    return UIImage::imageWithPixels(40, 40, 2, std::move(rgba));
  }();
  return picture;
}

}  // namespace

SKCalloutView::SKCalloutView()
    : UIView(CGRect::make(0, 0, 260, 50)),
      leftButton_(std::make_shared<UIButton>(CGRect::make(5, 5, 40, 40))),
      rightButton_(std::make_shared<UIButton>(CGRect::make(215, 5, 40, 40))),
      titleLabel_(std::make_shared<UILabel>(CGRect::make(50, 5, 160, 20))),
      subtitleLabel_(std::make_shared<UILabel>(CGRect::make(50, 25, 160, 18))) {
  setBackgroundColor(UIColor::whiteColor());
  // The callout stays hidden until its map view shows it.
  setHidden(true);
  rightButton_->setImage(arrowPicture(), UIControlState::normal);
  addSubview(leftButton_);
  addSubview(titleLabel_);
  addSubview(subtitleLabel_);
  addSubview(rightButton_);
  leftButton_->addTarget(this, &SKCalloutView::leftButtonTapped, UIControlEvents::touchUpInside);
  rightButton_->addTarget(this, &SKCalloutView::rightButtonTapped, UIControlEvents::touchUpInside);
}

void SKCalloutView::leftButtonTapped() {
  // If the delegate has gone, lock() yields null and the tap is dropped.
  if (auto d = delegate_.lock()) d->calloutViewDidTapLeftButton(*this);
}

void SKCalloutView::rightButtonTapped() {
  if (auto d = delegate_.lock()) d->calloutViewDidTapRightButton(*this);
}

}  // namespace platform
