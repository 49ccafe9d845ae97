/*
 * Copies the stored fortune into the label when the view loads and at each appearance. Tracks
 * visibility across the appear and disappear pair, and dismisses itself on either action.
 */
#include "app/FortunesViewController.h"

#include "platform/uikit/UIColor.h"

void FortunesViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  view()->setBackgroundColor(platform::UIColor::clearColor());
  showFortune();
}

void FortunesViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  isVisible_ = true;
  showFortune();
  // The outlet is weak, so the corner is rounded only while the frame view still exists.
  if (auto frame = frameView.lock()) frame->layer().setCornerRadius(kFrameCornerRadius);
}

void FortunesViewController::viewDidDisappear(bool animated) {
  UIViewController::viewDidDisappear(animated);
  isVisible_ = false;
}

void FortunesViewController::rootViewTapped() {
  dismissViewControllerAnimated(true);
}

void FortunesViewController::closeButtonTouched() {
  dismissViewControllerAnimated(true);
}

void FortunesViewController::showFortune() {
  if (auto label = labelView.lock()) label->setText(fortune_);
}
