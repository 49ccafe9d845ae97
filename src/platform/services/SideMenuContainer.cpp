/*
 * Hosts a content controller and a menu controller as children, and lays the content out
 * full-size. While the menu is shown, the content slides right by kMenuOffset. Show and hide set
 * menuVisible_ first, then drive the menu's appearance: beginAppearanceTransition at the start of
 * the move and endAppearanceTransition in moveEnded, called either at once or from an animation's
 * completion. The menu's view is installed on the first show only. moveEnded compares its argument
 * with menuVisible_, so when a later move overtakes one, the later move finishes the appearance.
 */
#include "platform/services/SideMenuContainer.h"

#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UIScreen.h"

namespace platform {

SideMenuContainer::SideMenuContainer(std::shared_ptr<UIViewController> content,
                                     std::shared_ptr<UIViewController> menu,
                                     std::shared_ptr<const UIImage> backgroundImage)
    : content_(std::move(content)),
      menu_(std::move(menu)),
      backgroundImage_(std::move(backgroundImage)) {
  // Null controllers are skipped; each present one is added as a child, then told it moved to this
  // parent.
  if (content_) addChildViewController(content_);
  if (menu_) addChildViewController(menu_);
  if (content_) content_->didMoveToParentViewController(this);
  if (menu_) menu_->didMoveToParentViewController(this);
}

SideMenuContainer::~SideMenuContainer() = default;

void SideMenuContainer::setBackgroundImage(std::shared_ptr<const UIImage> image) {
  backgroundImage_ = std::move(image);
  // Before loadView there is no image view; loadView applies the stored image when it builds one.
  if (backgroundView_) backgroundView_->setImage(backgroundImage_);
}

void SideMenuContainer::loadView() {
  auto root = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
  // The background view is added first so it stays beneath the content's view and, later, the
  // menu's view.
  backgroundView_ = std::make_shared<UIImageView>(root->bounds());
  backgroundView_->setImage(backgroundImage_);
  root->addSubview(backgroundView_);
  setView(root);
  if (content_) {
    content_->view()->setFrame(root->bounds());
    root->addSubview(content_->view());
  }
  // Applies any state set before loading, for example a hide that ran while the view was unloaded.
  layOut(menuVisible_);
}

std::vector<std::shared_ptr<UIViewController>>
SideMenuContainer::childViewControllersForAppearance() const {
  std::vector<std::shared_ptr<UIViewController>> out;
  for (auto& child : UIViewController::childViewControllersForAppearance()) {
    // While the menu is hidden, it is left out of the callbacks forwarded from the container.
    if (child == menu_ && !menuVisible_) continue;
    out.push_back(child);
  }
  return out;
}

void SideMenuContainer::installMenuView() {
  if (!menu_) return;
  const std::shared_ptr<UIView>& loaded = menu_->view();
  // Already in the container: later shows only unhide it.
  if (loaded->superview() == view().get()) return;
  CGRect frame = view()->bounds();
  // The menu's view is full height, kMenuOffset (260) wide, and at the left edge, the strip the
  // content slides away from.
  frame.size.width = kMenuOffset;
  loaded->setFrame(frame);
  // Behind the content, above the background.
  view()->insertSubviewAboveSubview(loaded, backgroundView_.get());
}

void SideMenuContainer::presentMenuViewController(bool animated) {
  requireMainThread("SideMenuContainer::presentMenuViewController");
  history_.push_back(animated ? "show animated" : "show");
  menuVisible_ = true;
  // Loads the container's view, so the menu's view can be inserted into it.
  view();
  if (!menu_) {
    layOut(true);
    return;
  }
  // Loads the menu's view the first time (its viewDidLoad runs here). The appearance starts
  // before the view enters the window, so that entering it adds no callbacks of its own.
  menu_->view();
  // The begin call is made only while the container has appeared.
  if (isAppeared()) menu_->beginAppearanceTransition(true, animated);
  installMenuView();
  menu_->view()->setHidden(false);
  if (!animated) {
    layOut(true);
    moveEnded(true);
    return;
  }
  std::weak_ptr<UIResponder> weak = weak_from_this();
  // The completion reaches the container through a weak pointer, so a container freed before the
  // animation ends gets no moveEnded.
  UIView::animateWithDuration(
      kAnimationDuration, [this] { layOut(true); },
      [weak](bool) {
        if (auto self = std::static_pointer_cast<SideMenuContainer>(weak.lock()))
          self->moveEnded(true);
      });
}

void SideMenuContainer::hideMenuViewController(bool animated) {
  requireMainThread("SideMenuContainer::hideMenuViewController");
  history_.push_back(animated ? "hide animated" : "hide");
  menuVisible_ = false;
  // Before loading, only menuVisible_ changes; loadView then lays out the hidden state.
  if (!isViewLoaded()) return;
  // Only a menu whose view has loaded gets the disappearing begin.
  if (menu_ && menu_->isViewLoaded()) menu_->beginAppearanceTransition(false, animated);
  if (!animated) {
    layOut(false);
    moveEnded(false);
    return;
  }
  std::weak_ptr<UIResponder> weak = weak_from_this();
  UIView::animateWithDuration(
      kAnimationDuration, [this] { layOut(false); },
      [weak](bool) {
        if (auto self = std::static_pointer_cast<SideMenuContainer>(weak.lock()))
          self->moveEnded(false);
      });
}

// Example: a show animated, then a hide unanimated. The hide's moveEnded(false) runs at once; the
// show's completion later calls moveEnded(true), which returns because menuVisible_ is false.
void SideMenuContainer::moveEnded(bool showing) {
  // A later show or hide took over; its own end finishes the appearance.
  if (showing != menuVisible_ || !menu_ || !menu_->isViewLoaded()) return;
  if (!showing) menu_->view()->setHidden(true);
  menu_->endAppearanceTransition();
}

void SideMenuContainer::layOut(bool menuVisible) {
  // viewIfLoaded lets layout skip an unloaded view instead of loading it.
  UIView* root = viewIfLoaded();
  if (!root) return;
  if (content_ && content_->isViewLoaded()) {
    CGRect frame = root->bounds();
    // With the menu shown, the content's x moves from 0 to 260.
    if (menuVisible) frame.origin.x += kMenuOffset;
    content_->view()->setFrame(frame);
  }
}

}  // namespace platform
