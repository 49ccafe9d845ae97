/*
 * Shows a place's pictures as pages of a child page view controller, with this controller as its
 * data source. Pages are numbered from 1 to the provider's count. Each page is a new
 * PictureViewController from the storyboard whose caption is set at once and whose picture is
 * loaded afterwards. The provider and the restaurant name come from the PicturesNavController
 * parent in viewDidLoad, so paging needs that parent.
 */
#include "card/GalleryViewController.h"

#include "app/AppDelegate.h"
#include "card/PictureViewController.h"
#include "card/PicturesNavController.h"
#include "database/Restaurants.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "ui/Globals.h"

namespace {

bool hasPicture(const PictureViewController& page) {
  return page.image && page.image->size().width > 0 && page.image->size().height > 0;
}

}  // namespace

GalleryViewController::GalleryViewController() {
  Restaurants::shared();  // the provider reads through it; created here when nothing has yet
}

GalleryViewController::~GalleryViewController() {
  // Clears the data source only while it still points at this controller, so the page view
  // controller does not call back into a destroyed one.
  if (auto* pages = pageViewController(); pages && pages->dataSource() == this)
    pages->setDataSource(nullptr);
}

// The page view controller is taken to be the first child; anything else gives nullptr, and the
// callers then do nothing.
platform::UIPageViewController* GalleryViewController::pageViewController() const {
  const auto& children = childViewControllers();
  if (children.empty()) return nullptr;
  return dynamic_cast<platform::UIPageViewController*>(children.front().get());
}

void GalleryViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  if (auto* nav = dynamic_cast<PicturesNavController*>(navigationController())) {
    provider = nav->provider;
    restaurantName = nav->restaurantName;
    auto title = std::make_shared<platform::UILabel>(platform::CGRect::make(0, 0, 100, 100));
    title->setFont(Globals::boldFont());
    title->setTextAlignment(platform::NSTextAlignment::center);
    title->setTextColor(platform::UIColor::whiteColor());
    title->setAdjustsFontSizeToFitWidth(true);
    title->setText(restaurantName);
    title->sizeToFit();
    navigationItem().setTitleView(title);
  }
  platform::UIPageViewController* pages = pageViewController();
  if (!pages) return;  // a fault of the scene
  pages->setDataSource(this);
  // Page 1 is shown first; without a storyboard nothing is set and the pages stay empty.
  if (auto first = viewControllerForPage(1))
    pages->setViewControllers({first}, platform::UIPageViewControllerNavigationDirection::forward,
                              false, nullptr);
}

void GalleryViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  if (platform::UINavigationController* nav = navigationController()) {
    platform::UINavigationBar& bar = nav->navigationBar();
    // Empty background and shadow pictures let the translucent grey tint show over the pictures,
    // with no line under the bar.
    bar.setBackgroundImage(emptyPicture());
    bar.setShadowImage(emptyPicture());
    bar.setBarTintColor(platform::UIColor::colorWithRed(0.6, 0.6, 0.6, 0.1));
    bar.setTranslucent(true);
  }
}

bool GalleryViewController::prefersStatusBarHidden() const {
  platform::UINavigationController* nav = navigationController();
  // The status bar hides together with the navigation bar; with no navigation controller it shows.
  return nav && nav->isNavigationBarHidden();
}

std::shared_ptr<platform::UIViewController> GalleryViewController::viewControllerForPage(int page) {
  if (!storyboard()) return nullptr;
  auto picture = storyboard()->instantiate<PictureViewController>(PictureViewController::kScene);
  if (!picture) return nullptr;
  picture->page = page;
  // The provider is asked only for its own pages: without pictures the page stays empty.
  if (provider && page >= 1 && page <= provider->count()) {
    picture->text = provider->captionAt(page);
    // The page is held weakly during the load, so a page that was scrolled away and released gets
    // nothing. The last function tells the loader whether the page's view is in a window.
    std::weak_ptr<PictureViewController> shown = picture;
    pictures_.load(
        picture, [source = provider, page] { return source->imageAt(page); },
        [shown](GuidePictures::Picture image) {
          if (auto target = shown.lock()) target->setPicture(image ? image : emptyPicture());
        },
        [shown] {
          const auto target = shown.lock();
          const platform::UIView* view = target ? target->viewIfLoaded() : nullptr;
          return view && view->window() != nullptr;
        });
  }
  return picture;
}

std::shared_ptr<platform::UIViewController>
GalleryViewController::viewControllerBeforeViewController(platform::UIPageViewController&,
                                                          platform::UIViewController& current) {
  auto* picture = dynamic_cast<PictureViewController*>(&current);
  // Page 1 has nothing before it, and a page of another class ends paging.
  if (!picture || picture->page < 2) return nullptr;
  return viewControllerForPage(picture->page - 1);
}

std::shared_ptr<platform::UIViewController>
GalleryViewController::viewControllerAfterViewController(platform::UIPageViewController&,
                                                         platform::UIViewController& current) {
  auto* picture = dynamic_cast<PictureViewController*>(&current);
  // Example: with 3 pictures, page 3 has nothing after it.
  if (!picture || !provider || picture->page >= provider->count()) return nullptr;
  return viewControllerForPage(picture->page + 1);
}

int GalleryViewController::presentationCountForPageViewController(platform::UIPageViewController&) {
  return provider ? provider->count() : 0;
}

int GalleryViewController::presentationIndexForPageViewController(
    platform::UIPageViewController& pages) {
  const auto shown = pages.viewControllers();
  auto* picture = shown.empty() ? nullptr : dynamic_cast<PictureViewController*>(shown[0].get());
  // The index is zero-based while pages count from 1.
  return picture ? picture->page - 1 : 0;
}

void GalleryViewController::showActivities() {
  platform::UIPageViewController* pages = pageViewController();
  if (!pages) return;
  const auto shown = pages->viewControllers();
  auto* page = shown.empty() ? nullptr : dynamic_cast<PictureViewController*>(shown[0].get());
  // Sharing needs a current page whose picture has a nonzero width and height. The sheet offers
  // the restaurant name, the caption and the picture.
  if (!page || !hasPicture(*page)) return;
  auto sheet = std::make_shared<platform::UIActivityViewController>(
      std::vector<platform::UIActivityItem>{restaurantName, page->text, page->image});
  presentViewController(sheet, true);
}

void GalleryViewController::shareButtonTouched() {
  showActivities();
}

void GalleryViewController::closeButtonTouched() {
  // forcePortrait is asked of the app delegate before the dismissal starts.
  if (auto delegate = appDelegate()) delegate->forcePortrait();
  dismissViewControllerAnimated(true);
}
