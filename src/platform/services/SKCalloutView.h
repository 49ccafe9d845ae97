// The map kit's callout: the bubble a map shows over a chosen pin.
//
// Models the SKMaps kit's SKCalloutView as a view of the map view with its four parts, each a
// real view the app may restyle: a left and a right button and a title and a subtitle label.
// The kit's default look: 260 x 50 points, the left button at (5, 5, 40, 40), the labels at
// x 50, the right button at (215, 5, 40, 40) carrying the kit's arrow picture. A tap on either
// button tells the delegate (calloutView:didTapLeftButton:, calloutView:didTapRightButton:).
// The map view shows, places and hides it (SKMapView.h); it is hidden until then.
// Not modelled: the kit's drawing of the bubble and its arrow, custom callout views, the
// callout's own animations.
// Ownership: owned by its map view; the delegate is held weakly.
// Thread contract: main thread only.
#pragma once

#include <memory>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

namespace platform {

class SKCalloutView;

class SKCalloutViewDelegate {
 public:
  virtual ~SKCalloutViewDelegate() = default;
  virtual void calloutViewDidTapLeftButton(SKCalloutView& calloutView) { (void)calloutView; }
  virtual void calloutViewDidTapRightButton(SKCalloutView& calloutView) { (void)calloutView; }
};

class SKCalloutView final : public UIView {
 public:
  SKCalloutView();

  UIButton& leftButton() { return *leftButton_; }
  UIButton& rightButton() { return *rightButton_; }
  UILabel& titleLabel() { return *titleLabel_; }
  UILabel& subtitleLabel() { return *subtitleLabel_; }

  std::shared_ptr<SKCalloutViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SKCalloutViewDelegate>& delegate) { delegate_ = delegate; }

 private:
  void leftButtonTapped();
  void rightButtonTapped();

  std::shared_ptr<UIButton> leftButton_;
  std::shared_ptr<UIButton> rightButton_;
  std::shared_ptr<UILabel> titleLabel_;
  std::shared_ptr<UILabel> subtitleLabel_;
  std::weak_ptr<SKCalloutViewDelegate> delegate_;
};

}  // namespace platform
