// The side-menu container: a content controller in front of a menu controller that comes into
// view beside the content when the menu is shown.
//
// Models the third-party side-menu container the app uses: created with a content controller, a
// menu controller and (optionally) a background image; asked for both controllers and to show
// or hide its menu, animated or not; whether the menu is visible can be read.
// - The content's view fills the container. The menu's view is loaded only when the menu is
//   first shown (so the menu controller's viewDidLoad may rely on the container being stored by
//   whoever built it) and then stays in the container, behind the content.
// - Showing: the content slides right by kMenuOffset and the menu's view, kMenuOffset wide at
//   the left edge, is shown beside it. Hiding: the content slides back and the menu's view is
//   hidden once the move is over. Animated moves last kAnimationDuration and are recorded with
//   the user-interface stand-in's animations (UIViewAnimation.h); unanimated ones apply at once.
// - Appearance: while the container is on screen the menu controller gets viewWillAppear /
//   viewDidAppear when the menu shows (did at the end of the move) and viewWillDisappear /
//   viewDidDisappear when it hides; the content always gets the container's own callbacks.
// Not modelled: pan and tap gestures (a tap on the content does not close the menu), parallax,
// scaling, shadows, a right-hand menu, the status bar's motion, content replacement.
// Ownership: the container owns both controllers (as children) and the background image view.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

class SideMenuContainer : public UIViewController {
 public:
  static constexpr double kAnimationDuration = 0.35;
  // How far the content moves right, and the width of the menu's view beside it.
  static constexpr CGFloat kMenuOffset = 260;

  SideMenuContainer(std::shared_ptr<UIViewController> content,
                    std::shared_ptr<UIViewController> menu,
                    std::shared_ptr<const UIImage> backgroundImage = nullptr);
  ~SideMenuContainer() override;

  const std::shared_ptr<UIViewController>& contentViewController() const { return content_; }
  const std::shared_ptr<UIViewController>& menuViewController() const { return menu_; }

  const std::shared_ptr<const UIImage>& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(std::shared_ptr<const UIImage> image);

  // Shows the menu (loading the container's and the menu's views when needed).
  void presentMenuViewController(bool animated);
  // Hides the menu; before the container's view has loaded only the state changes.
  void hideMenuViewController(bool animated);
  bool isMenuVisible() const { return menuVisible_; }

  // Test inspection: every show and hide, as "show animated", "hide", … in order.
  const std::vector<std::string>& menuHistory() const { return history_; }
  // The view that shows the background image (nullptr before the view loads).
  const std::shared_ptr<UIImageView>& backgroundView() const { return backgroundView_; }

  void loadView() override;
  // The content, and the menu while it is shown.
  std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const override;

 private:
  // Puts the menu's view into the container the first time.
  void installMenuView();
  // The content's frame for the given state.
  void layOut(bool menuVisible);
  // The end of a move: hides the menu's view after a hide, finishes the menu's appearance.
  void moveEnded(bool showing);

  const std::shared_ptr<UIViewController> content_;
  const std::shared_ptr<UIViewController> menu_;
  std::shared_ptr<const UIImage> backgroundImage_;
  std::shared_ptr<UIImageView> backgroundView_;
  bool menuVisible_ = false;
  std::vector<std::string> history_;
};

}  // namespace platform
