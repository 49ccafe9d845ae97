/*
 * Shows one gallery picture in a zoomable scroll view. adjustToSize gives the image view the
 * picture's own size and derives the zoom range from the view's size, and it runs again on each
 * size change. updateContentInset centres a picture smaller than the view after each zoom. Taps on
 * the scroll view toggle the chrome or zoom in and out.
 */
#include "card/PictureViewController.h"

#include <algorithm>

#include "platform/uikit/UINavigationController.h"

using platform::CGFloat;
using platform::CGSize;

PictureViewController::~PictureViewController() {
  // Clears the delegate only while it is still this page, so a scroll view outliving the page does
  // not call back into it.
  if (auto scroll = scrollView.lock(); scroll && scroll->scrollDelegate() == this)
    scroll->setScrollDelegate(nullptr);
}

bool PictureViewController::hasPicture() const {
  // A picture with zero width or height counts as none, which also keeps the divisions in
  // adjustToSize away from zero.
  return image && image->size().width > 0 && image->size().height > 0;
}

void PictureViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  auto scroll = scrollView.lock();
  if (scroll) {
    scroll->setScrollDelegate(this);
    scroll->setTranslatesAutoresizingMaskIntoConstraints(false);
  }
  if (auto picture = imageView.lock()) picture->setTranslatesAutoresizingMaskIntoConstraints(false);
  adjustToSize(view()->bounds().size);
  if (auto caption = label.lock()) caption->setText(text);
  if (!scroll) return;
  auto single =
      std::make_shared<platform::UITapGestureRecognizer>(this, &PictureViewController::singleTap);
  auto twice =
      std::make_shared<platform::UITapGestureRecognizer>(this, &PictureViewController::doubleTap);
  twice->setNumberOfTapsRequired(2);
  single->requireGestureRecognizerToFail(twice);
  scroll->addGestureRecognizer(single);
  scroll->addGestureRecognizer(twice);
}

void PictureViewController::setPicture(std::shared_ptr<const platform::UIImage> picture) {
  image = std::move(picture);
  // Before the view loads, viewDidLoad does the fitting instead.
  if (isViewLoaded()) adjustToSize(view()->bounds().size);
}

void PictureViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  platform::UINavigationController* nav = navigationController();
  if (nav && nav->isNavigationBarHidden()) {
    uihidden = true;
    setChromeAlpha(0);
  }
}

void PictureViewController::viewWillTransitionToSize(
    CGSize size, platform::UIViewControllerTransitionCoordinator* coordinator) {
  UIViewController::viewWillTransitionToSize(size, coordinator);
  adjustToSize(size);
}

void PictureViewController::adjustToSize(CGSize size) {
  auto scroll = scrollView.lock();
  auto picture = imageView.lock();
  if (!hasPicture() || !scroll || !picture) return;
  picture->setImage(image);
  // The scene's constraints give the image view the size of its picture.
  const CGSize pictureSize = image->size();
  picture->setBounds(platform::CGRect::make(0, 0, pictureSize.width, pictureSize.height));
  // E.g. a 320 x 480 view and a 640 x 480 picture give sx 0.5 and sy 1. The minimum of 0.5 shows
  // all of it, fillZoom of 1 covers the view, the maximum is 2, and the picture starts at 0.5.
  const CGFloat sx = size.width / pictureSize.width;
  const CGFloat sy = size.height / pictureSize.height;
  scroll->setMinimumZoomScale(std::min(sx, sy));
  fillZoom = std::max(sx, sy);
  scroll->setMaximumZoomScale(2 * fillZoom);
  scroll->setZoomScale(scroll->minimumZoomScale());
  updateContentInset(size);
}

void PictureViewController::updateContentInset(CGSize size) {
  auto scroll = scrollView.lock();
  if (!hasPicture() || !scroll) return;
  const CGFloat z = scroll->zoomScale();
  // Below fillZoom the picture is smaller than the view in some direction; half the spare room on
  // each side centres it, e.g. at 0.5 the 640 x 480 picture is 320 x 240 in a 320 x 480 view,
  // giving 120 above and below and 0 at the sides.
  if (fillZoom > z) {
    const CGFloat vertical = std::max(0.0, (size.height - z * image->size().height) * 0.5);
    const CGFloat horizontal = std::max(0.0, (size.width - z * image->size().width) * 0.5);
    scroll->setContentInset({vertical, horizontal, vertical, horizontal});
  } else {
    scroll->setContentInset({});
  }
}

void PictureViewController::setChromeAlpha(CGFloat alpha) {
  for (auto view : {std::static_pointer_cast<platform::UIView>(topGradient.lock()),
                    std::static_pointer_cast<platform::UIView>(bottomGradient.lock()),
                    std::static_pointer_cast<platform::UIView>(label.lock())}) {
    if (view) view->setAlpha(alpha);
  }
}

void PictureViewController::singleTap() {
  uihidden = !uihidden;
  if (platform::UINavigationController* nav = navigationController())
    nav->setNavigationBarHidden(uihidden, true);
  const CGFloat alpha = uihidden ? 0 : 1;
  platform::UIView::animateWithDuration(kChromeFade, [this, alpha] { setChromeAlpha(alpha); });
}

void PictureViewController::doubleTap(platform::UIGestureRecognizer& recognizer) {
  auto scroll = scrollView.lock();
  if (!scroll) return;
  // Only a scale exactly at the minimum counts as fitted; any other scale zooms back out.
  if (scroll->zoomScale() == scroll->minimumZoomScale()) {
    // The touch is taken in the image view's coordinates, the space the zoom rectangle is given
    // in.
    const platform::CGPoint touch = recognizer.locationInView(imageView.lock().get());
    const CGFloat w = scroll->frame().width() * 0.75;
    const CGFloat h = scroll->frame().height() * 0.75;
    scroll->zoomToRect(platform::CGRect::make(touch.x - w / 2, touch.y - h / 2, w, h), true);
  } else {
    scroll->setZoomScale(scroll->minimumZoomScale(), true);
  }
}

platform::UIView* PictureViewController::viewForZoomingInScrollView(
    platform::UIScrollView& scroll) {
  // Zooms the image view, and only for this page's own scroll view.
  if (&scroll != scrollView.lock().get()) return nullptr;
  return imageView.lock().get();
}

void PictureViewController::scrollViewDidZoom(platform::UIScrollView&) {
  updateContentInset(view()->bounds().size);
}
