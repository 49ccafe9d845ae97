// The fortunes overlay: a small framed text over a dimmed background, shown on a shake (and by
// the "tip" campaign action).
//
// `fortune` is copied into the label when the view loads and each time the overlay is about to
// appear; changing it while the overlay is on screen does not change the label. `isVisible` is
// true from just before the overlay appears until it has disappeared, so it is never presented
// twice. A tap on the background or the close button dismisses it.
// Comes from the storyboard "Main" as "fortunes-view-controller", which connects the outlets and
// the two actions.
// Thread contract: main thread only.
// Ownership: the outlets are weak references to views the controller's view owns.
#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "ui/FortuneOverlay.h"

class FortunesViewController : public platform::UIViewController, public FortuneOverlay {
 public:
  static constexpr double kFrameCornerRadius = 10.0;

  // Outlets.
  std::weak_ptr<platform::UIView> frameView;
  std::weak_ptr<platform::UILabel> labelView;

  const std::string& fortune() const override { return fortune_; }
  void setFortune(std::string fortune) override { fortune_ = std::move(fortune); }
  bool isVisible() const override { return isVisible_; }
  void setIsVisible(bool visible) { isVisible_ = visible; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // Actions.
  void rootViewTapped();
  void closeButtonTouched();

  platform::UIStatusBarStyle preferredStatusBarStyle() const override {
    return platform::UIStatusBarStyle::lightContent;
  }

 private:
  void showFortune();

  std::string fortune_;
  bool isVisible_ = false;
};
