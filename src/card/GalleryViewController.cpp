#include "card/GalleryViewController.h"

#include "app/AppDelegate.h"
#include "card/PictureViewController.h"
#include "card/PicturesNavController.h"
#include "platform/uikit/UIStoryboard.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"

GalleryViewController::GalleryViewController() {
  setDataSource(this);
}

GalleryViewController::~GalleryViewController() {
  setDataSource(nullptr);
}

std::shared_ptr<PagedPicturesProvider> GalleryViewController::provider() const {
  auto* nav = dynamic_cast<PicturesNavController*>(navigationController());
  return nav ? nav->provider : nullptr;
}

void GalleryViewController::viewDidLoad() {
  UIPageViewController::viewDidLoad();
  if (auto* nav = dynamic_cast<PicturesNavController*>(navigationController()))
    setTitle(nav->restaurantName);
  auto closeItem = std::make_shared<platform::UIBarButtonItem>(
      std::string(IconFont::glyph18), platform::UIBarButtonItemStyle::plain);
  platform::NSAttributes attributes;
  attributes.font = Globals::iconFont();
  closeItem->setTitleTextAttributes(attributes, platform::UIControlState::normal);
  closeItem->setTarget(this, &GalleryViewController::close);
  navigationItem().setLeftBarButtonItem(closeItem);
  if (auto first = pageFor(1))
    setViewControllers({first}, platform::UIPageViewControllerNavigationDirection::forward, false,
                       nullptr);
}

void GalleryViewController::close() {
  if (auto delegate = appDelegate()) delegate->forcePortrait();
  dismissViewControllerAnimated(true);
}

std::shared_ptr<platform::UIViewController> GalleryViewController::pageFor(int page) {
  auto pictures = provider();
  // The provider is asked only for its pages.
  if (!pictures || page < 1 || page > pictures->count() || !storyboard()) return nullptr;
  auto picture = storyboard()->instantiate<PictureViewController>(PictureViewController::kScene);
  if (!picture) return nullptr;
  picture->page = page;
  picture->image = pictures->imageAt(page);
  picture->text = pictures->captionAt(page);
  return picture;
}

std::shared_ptr<platform::UIViewController>
GalleryViewController::viewControllerBeforeViewController(platform::UIPageViewController&,
                                                          platform::UIViewController& current) {
  auto* picture = dynamic_cast<PictureViewController*>(&current);
  return picture ? pageFor(picture->page - 1) : nullptr;
}

std::shared_ptr<platform::UIViewController>
GalleryViewController::viewControllerAfterViewController(platform::UIPageViewController&,
                                                         platform::UIViewController& current) {
  auto* picture = dynamic_cast<PictureViewController*>(&current);
  return picture ? pageFor(picture->page + 1) : nullptr;
}
