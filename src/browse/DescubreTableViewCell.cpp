/*
 * Rounds the badges of both row kinds and slides the promotion picture vertically inside the view
 * that clips it, which gives the parallax.
 */
#include "browse/DescubreTableViewCell.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr platform::CGFloat kBadgeRadius = 4;

}  // namespace

void showBadge(platform::UILabel* label, platform::UIView* view, const std::string& text) {
  if (label) label->setText(text);
  if (view) {
    view->layer().setCornerRadius(kBadgeRadius);
    view->setClipsToBounds(true);
  }
}

void DescubreTableViewCell::setBadge(const std::string& text) {
  showBadge(badgeLabel.lock().get(), badgeView.lock().get(), text);
}

void DescubreTableViewCell::parallaxWithX(double, double y) {
  // y = 0.25 gives offset -0.25; NaN is treated as 0, so offset -0.5.
  const double p = std::isnan(y) ? 0 : std::clamp(y, 0.0, 1.0);
  setParallaxOffset(p - 0.5);
}

void DescubreTableViewCell::setParallaxOffset(double fraction) {
  auto constraint = parallaxYConstraint.lock();
  auto picture = pictureView.lock();
  auto clip = parallaxView.lock();
  // The outlets are weak; if any is gone, the picture keeps its last offset.
  if (!constraint || !picture || !clip) return;
  // A picture 300 high in a clip 200 high has 100 points of travel, so fraction 0.25 gives a
  // constant of 25.
  constraint->setConstant(fraction * std::fabs(picture->frame().height() - clip->frame().height()));
}

void AdTableViewCell::setBadge(const std::string& text) {
  showBadge(badgeLabel.lock().get(), badgeView.lock().get(), text);
}
