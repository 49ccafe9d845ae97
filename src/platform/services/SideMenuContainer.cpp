#include "platform/services/SideMenuContainer.h"

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"

namespace platform {

SideMenuContainer::SideMenuContainer(std::shared_ptr<UIViewController> content,
                                     std::shared_ptr<UIViewController> menu)
    : content_(std::move(content)), menu_(std::move(menu)) {
  if (content_) addChildViewController(content_);
  if (menu_) addChildViewController(menu_);
  if (content_) content_->didMoveToParentViewController(this);
  if (menu_) menu_->didMoveToParentViewController(this);
}

SideMenuContainer::~SideMenuContainer() = default;

void SideMenuContainer::setBackgroundImage(std::shared_ptr<const UIImage> image) {
  backgroundImage_ = std::move(image);
  if (auto imageView = std::dynamic_pointer_cast<UIImageView>(backgroundView_))
    imageView->setImage(backgroundImage_);
}

void SideMenuContainer::loadView() {
  auto root = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
  auto background = std::make_shared<UIImageView>(root->bounds());
  background->setImage(backgroundImage_);
  backgroundView_ = background;
  root->addSubview(background);
  setView(root);
  if (content_) {
    content_->view()->setFrame(root->bounds());
    root->addSubview(content_->view());
  }
}

void SideMenuContainer::presentMenuViewController(bool animated) {
  history_.push_back(animated ? "show animated" : "show");
  UIView& root = *view();
  if (menu_ && !menu_->isViewLoaded()) {
    menu_->view()->setFrame(root.bounds());
    // Behind the content, above the background.
    root.insertSubviewAboveSubview(menu_->view(), backgroundView_.get());
  }
  if (menu_) menu_->view()->setHidden(false);
  menuVisible_ = true;
  if (animated)
    UIView::animateWithDuration(kAnimationDuration, [this] { layOut(true); });
  else
    layOut(true);
}

void SideMenuContainer::hideMenuViewController(bool animated) {
  history_.push_back(animated ? "hide animated" : "hide");
  menuVisible_ = false;
  if (!isViewLoaded()) return;
  if (animated)
    UIView::animateWithDuration(kAnimationDuration, [this] { layOut(false); });
  else
    layOut(false);
}

void SideMenuContainer::layOut(bool menuVisible) {
  if (!content_ || !content_->isViewLoaded()) return;
  CGRect frame = view()->bounds();
  if (menuVisible) frame.origin.x += kMenuOffset;
  content_->view()->setFrame(frame);
}

}  // namespace platform
