/*
 * Shows the bouncer subview for negative progress. bounce animates the bouncer over one leg, and
 * its completion calls bounce again towards the other end. The loop stops when the bouncer is
 * hidden, the view has no window, or a leg ends unfinished. bouncing_ records whether a loop runs;
 * setProgress and didMoveToWindow start one only when none is running, so two loops never overlap.
 */
#include "ui/DownloadProgressView.h"

#include <cmath>

using platform::CGFloat;
using platform::CGRect;
using platform::UIView;

namespace {

// Seconds per leg.
constexpr double kLegDuration = 1.0;

}  // namespace

DownloadProgressView::DownloadProgressView(CGRect frame)
    : UIProgressView(frame), bouncer_(std::make_shared<UIView>()) {
  setupBouncer();
}

void DownloadProgressView::setupBouncer() {
  // An unset progress tint paints the bar in the tint colour; the bouncer follows it.
  bouncer_->setBackgroundColor(progressTintColor().value_or(tintColor()));
  const CGRect b = bounds();
  // For example, bounds 150 wide give a bouncer 50 wide at x 0.
  bouncer_->setFrame(CGRect::make(b.minX(), b.minY(), b.width() / 3, b.height()));
  bouncer_->setHidden(true);
  addSubview(bouncer_);
}

void DownloadProgressView::setProgress(float progress, bool animated) {
  if (progress < 0) {
    bouncer_->setHidden(false);
    if (!bouncing_) bounce(Direction::right);
    UIProgressView::setProgress(0, animated);
    return;
  }
  bouncer_->setHidden(true);
  // NaN is not less than 0, so it passes the test above and becomes 0 here.
  UIProgressView::setProgress(std::isnan(progress) ? 0.0f : progress, animated);
}

void DownloadProgressView::bounce(Direction direction) {
  if (bouncer_->isHidden() || window() == nullptr) {
    bouncing_ = false;
    return;
  }
  bouncing_ = true;
  const CGRect b = bounds();
  const CGFloat third = b.width() / 3;
  const auto targetAt = [&](Direction d) {
    // Right end: x = maxX - third, so 150 wide gives x 100; left end: x 0.
    return CGRect::make(d == Direction::right ? b.maxX() - third : 0, b.minY(), third, b.height());
  };
  // A loop started again (the bar back in a window) leaves the end where the bouncer stopped:
  // every leg moves it.
  if (bouncer_->frame() == targetAt(direction)) {
    // A bouncer stopped at the right end and started again towards the right would not move, so it
    // heads left instead.
    direction = direction == Direction::right ? Direction::left : Direction::right;
  }
  const CGRect target = targetAt(direction);
  const Direction next = direction == Direction::right ? Direction::left : Direction::right;
  // The completion holds the view weakly, so a released view ends the loop rather than being kept
  // alive.
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  UIView::animateWithDuration(
      kLegDuration, 0, platform::UIViewAnimationOptions::curveLinear,
      [this, target] { bouncer_->setFrame(target); },
      [weak, next](bool finished) {
        auto self = std::static_pointer_cast<DownloadProgressView>(weak.lock());
        if (!self) return;
        // An interrupted leg clears bouncing_, so a later setProgress or didMoveToWindow can start
        // a new loop.
        if (!finished) {
          self->bouncing_ = false;
          return;
        }
        self->bounce(next);
      });
}

void DownloadProgressView::didMoveToWindow() {
  UIProgressView::didMoveToWindow();
  if (window() != nullptr && !bouncer_->isHidden() && !bouncing_) bounce(Direction::right);
}
