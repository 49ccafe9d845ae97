// The side-menu container: a content controller in front of a menu controller that slides into
// view when the menu is shown.
//
// Models the third-party side-menu container the app uses (created with a content and a menu
// controller and a background image; asked for both controllers and to show or hide its menu,
// animated or not). The content's view fills the container; the menu's view is loaded only when
// the menu is first shown and stays in the container afterwards, behind the content. The content
// slides to the right by kMenuOffset while the menu shows: animated moves last
// kAnimationDuration (recorded animations, UIViewAnimation.h). Both controllers are children of
// the container and get their appearance callbacks from the stand-in's containment.
// Not modelled: pan gestures, parallax, scaling, shadows, a right-hand menu.
// Ownership: the container owns both controllers (as children).
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

class SideMenuContainer : public UIViewController {
 public:
  static constexpr double kAnimationDuration = 0.35;
  static constexpr CGFloat kMenuOffset = 260;

  SideMenuContainer(std::shared_ptr<UIViewController> content,
                    std::shared_ptr<UIViewController> menu);
  ~SideMenuContainer() override;

  const std::shared_ptr<UIViewController>& contentViewController() const { return content_; }
  const std::shared_ptr<UIViewController>& menuViewController() const { return menu_; }

  const std::shared_ptr<const UIImage>& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(std::shared_ptr<const UIImage> image);

  void presentMenuViewController(bool animated);
  void hideMenuViewController(bool animated);
  bool isMenuVisible() const { return menuVisible_; }

  // Test inspection: every show and hide, as "show animated", "hide", … in order.
  const std::vector<std::string>& menuHistory() const { return history_; }

  void loadView() override;

 private:
  void layOut(bool menuVisible);

  const std::shared_ptr<UIViewController> content_;
  const std::shared_ptr<UIViewController> menu_;
  std::shared_ptr<const UIImage> backgroundImage_;
  std::shared_ptr<UIView> backgroundView_;
  bool menuVisible_ = false;
  std::vector<std::string> history_;
};

}  // namespace platform
