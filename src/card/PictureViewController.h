// One picture of a place's gallery, full screen: fitted to the screen and zoomable, with a
// caption and chrome (the gallery's navigation bar, a dark gradient at the top and one at the
// bottom, the caption) that a single tap hides and shows.
//
// The gallery makes one page per picture from its storyboard ("page-content-view-controller")
// and sets `page`, `image` and `text` before the page's view loads. The picture starts fitted
// (the minimum zoom shows all of it; `fillZoom` makes it cover the view; the maximum is twice
// that), stays centred while it is smaller than the view in a direction, and fits again when
// the view changes size (the device turns). A double tap on the fitted picture zooms to a
// rectangle of three quarters of the view around the touch (the scroll view keeps it within the
// maximum zoom); a double tap on a zoomed picture fits it again. A single tap waits for the
// double tap to fail, so the first tap of a double tap never toggles the chrome. A page shown
// while the bar is hidden starts without its chrome. A picture of no pixels counts as none: the
// page stays empty and does not zoom.
// Ownership: the outlets are weak references to views the page's view owns.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

class PictureViewController : public platform::UIViewController,
                              public platform::UIScrollViewDelegate {
 public:
  static constexpr const char* kScene = "page-content-view-controller";
  static constexpr double kChromeFade = 0.4;

  ~PictureViewController() override;

  // Outlets.
  std::weak_ptr<platform::UIScrollView> scrollView;
  std::weak_ptr<platform::UIImageView> imageView;
  std::weak_ptr<platform::UILabel> label;
  std::weak_ptr<platform::UIImageView> topGradient;
  std::weak_ptr<platform::UIImageView> bottomGradient;

  // Set by the gallery before the view loads (the picture may come later: setPicture).
  int page = 1;
  std::shared_ptr<const platform::UIImage> image;
  std::string text;

  // The page's picture, once it is decoded: shown fitted as above when the view has loaded,
  // else when it loads.
  void setPicture(std::shared_ptr<const platform::UIImage> picture);

  platform::CGFloat fillZoom = 0;
  bool uihidden = false;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillTransitionToSize(platform::CGSize size,
                                platform::UIViewControllerTransitionCoordinator* c) override;
  void adjustToSize(platform::CGSize size);
  void updateContentInset(platform::CGSize size);
  void singleTap();
  void doubleTap(platform::UIGestureRecognizer& recognizer);
  platform::UIStatusBarStyle preferredStatusBarStyle() const override {
    return platform::UIStatusBarStyle::lightContent;
  }

  // UIScrollViewDelegate.
  platform::UIView* viewForZoomingInScrollView(platform::UIScrollView& scrollView) override;
  void scrollViewDidZoom(platform::UIScrollView& scrollView) override;

 private:
  bool hasPicture() const;
  void setChromeAlpha(platform::CGFloat alpha);
};
