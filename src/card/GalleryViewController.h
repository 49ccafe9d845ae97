// The picture gallery: the pictures of one place full screen, one a page with its caption,
// paged by swipes (never past the first or the last), shared with the share sheet and closed
// with the close button.
//
// The card presents it inside a PicturesNavController ("show-pictures") whose `provider` and
// `restaurantName` it copies when its view loads; the title is the place's name. Pages come
// from the embedded page view controller (the first child), each a new PictureViewController
// from the gallery's storyboard ("page-content-view-controller") with its page number and
// caption, and its picture once the provider has made it off the main thread (GuidePictures.h;
// an empty picture when it has none). Page 1 is shown at once; a provider without pictures is never
// asked, so that page stays empty. The page view controller's indicator shows the page among the
// pictures. Sharing hands the share sheet the place's name, the caption and the picture of the page
// on screen (nothing for a page without a picture). Closing turns the interface back to portrait
// before the gallery goes. While shown, the navigation bar is a nearly transparent grey, and
// the status bar hides with it.
// Ownership: the provider is shared with the card; `containerView` is a weak outlet into the
// gallery's view; the page view controller is the gallery's child, and the gallery its data
// source.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>

#include "card/PagedPicturesProvider.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPageViewController.h"
#include "ui/GuidePictures.h"

class GalleryViewController : public platform::UIViewController,
                              public platform::UIPageViewControllerDataSource {
 public:
  GalleryViewController();
  ~GalleryViewController() override;

  // Outlet: the view that hosts the page view controller.
  std::weak_ptr<platform::UIView> containerView;
  std::shared_ptr<PagedPicturesProvider> provider;
  std::string restaurantName;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  platform::UIStatusBarStyle preferredStatusBarStyle() const override {
    return platform::UIStatusBarStyle::lightContent;
  }
  bool prefersStatusBarHidden() const override;

  // A new page for the picture number (1 for the first).
  std::shared_ptr<platform::UIViewController> viewControllerForPage(int page);
  // The share sheet for the page on screen.
  void showActivities();
  void shareButtonTouched();
  // Turns the interface back to portrait, then closes the gallery.
  void closeButtonTouched();

  // The page view controller's data source.
  std::shared_ptr<platform::UIViewController> viewControllerBeforeViewController(
      platform::UIPageViewController& pages, platform::UIViewController& current) override;
  std::shared_ptr<platform::UIViewController> viewControllerAfterViewController(
      platform::UIPageViewController& pages, platform::UIViewController& current) override;
  int presentationCountForPageViewController(platform::UIPageViewController& pages) override;
  int presentationIndexForPageViewController(platform::UIPageViewController& pages) override;

 private:
  platform::UIPageViewController* pageViewController() const;

  GuidePictures pictures_;
};
