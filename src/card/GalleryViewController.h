// The picture gallery in its simplest form: one picture page (PictureViewController, the scene
// "page-content-view-controller" of its own storyboard) at a time, from page 1, filled from the
// provider of its navigation controller (PicturesNavController.h) and titled with the place's
// name. A swipe turns to the next or previous page, never past the first or the last; the
// provider is asked only for its pages. The close button (the glyph "P") brings the interface
// back to portrait and closes the gallery.
// Thread contract: main thread only.
#pragma once

#include <memory>

#include "card/PagedPicturesProvider.h"
#include "platform/uikit/UIPageViewController.h"

class GalleryViewController : public platform::UIPageViewController,
                              public platform::UIPageViewControllerDataSource {
 public:
  GalleryViewController();
  ~GalleryViewController() override;

  void viewDidLoad() override;
  // The close button.
  void close();

  // The page for a picture number: a new picture page filled from the provider, or nullptr
  // outside 1…count.
  std::shared_ptr<platform::UIViewController> pageFor(int page);

  std::shared_ptr<platform::UIViewController> viewControllerBeforeViewController(
      platform::UIPageViewController& pages, platform::UIViewController& current) override;
  std::shared_ptr<platform::UIViewController> viewControllerAfterViewController(
      platform::UIPageViewController& pages, platform::UIViewController& current) override;

 private:
  std::shared_ptr<PagedPicturesProvider> provider() const;
};
