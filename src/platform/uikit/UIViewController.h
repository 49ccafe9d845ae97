// A view controller: one screen's controller, with lazy view loading, appearance callbacks,
// child controllers, modal presentation and storyboard segues.
//
// Models the platform's UIViewController:
// - view(): loads the view on first use (loadView: the scene factory's view builder when the
//   controller came from a storyboard, else a plain view of the screen's size), then runs
//   viewDidLoad exactly once.
// - Appearance: viewWillAppear/DidAppear/WillDisappear/DidDisappear are called only by the
//   stand-in (window root changes, navigation, presentation, containment), in the platform's
//   order: the disappearing controller's will, the appearing one's will, then (after the
//   transition's animation, on the manual clock) the disappearing one's did and the appearing
//   one's did. Without animation all four run at once. A controller forwards its callbacks to
//   the children whose views lie in its view (childViewControllersForAppearance); a child whose
//   view enters or leaves the window of an appeared parent gets its own callbacks. Repeated
//   calls that would not change the appearance state are ignored.
// - Presentation: presentViewController / dismissViewControllerAnimated through the
//   presentation engine (UIViewControllerTransitioning.h). The presenter is the root-most
//   ancestor of the controller asked to present. Presenting on a controller that already
//   presents, whose view is not in a window, or while a transition is running prints the
//   platform's warning and presents nothing.
// - Segues: scene factories add segue templates by identifier; performSegueWithIdentifier runs
//   shouldPerformSegue…, prepareForSegue and then the segue (push onto the navigation
//   controller for "show" inside a navigation stack, else a presentation). An unknown
//   identifier raises NSInvalidArgumentException, as on the platform.
// Ownership: controllers are owned by shared_ptr. A parent owns its children; a presenter owns
// the controller it presents; a window owns its root. Back references (parent, presenting
// controller, navigation controller) are weak. A controller owns its view and navigation item.
// The transitioning delegate is held weakly: its owner must keep it until the presentation has
// begun.
// Not modelled: trait collections, size classes, restoration, previewing, keyboard, layout
// guides; rotation beyond the supported-orientations query and the size-change callback.
// Thread contract: main thread only.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UITabBarItem.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewControllerTransitioning.h"

namespace platform {

class UINavigationController;
class UITabBarController;
class UIStoryboard;
class UIStoryboardSegue;
struct SegueTemplate;

enum class UIModalPresentationStyle : int {
  none = -1,
  fullScreen = 0,
  pageSheet = 1,
  formSheet = 2,
  currentContext = 3,
  custom = 4,
  overFullScreen = 5,
  overCurrentContext = 6,
  popover = 7,
};

enum class UIModalTransitionStyle : int {
  coverVertical = 0,
  flipHorizontal = 1,
  crossDissolve = 2,
  partialCurl = 3,
};

enum class UIStatusBarStyle : int { defaultStyle = 0, lightContent = 1 };

enum class UIInterfaceOrientation : int {
  unknown = 0,
  portrait = 1,
  portraitUpsideDown = 2,
  landscapeRight = 3,
  landscapeLeft = 4,
};

enum class UIInterfaceOrientationMask : unsigned {
  portrait = 1u << 1,
  portraitUpsideDown = 1u << 2,
  landscapeRight = 1u << 3,
  landscapeLeft = 1u << 4,
  landscape = (1u << 3) | (1u << 4),
  all = 30,
  allButUpsideDown = 26,
};
template <>
struct EnableBitmask<UIInterfaceOrientationMask> : std::true_type {};

class UIViewController : public UIResponder {
 public:
  enum class AppearanceState { disappeared, appearing, appeared, disappearing };
  using ViewBuilder = std::function<std::shared_ptr<UIView>(UIViewController&)>;

  UIViewController();
  ~UIViewController() override;

  std::shared_ptr<UIViewController> sharedFromThis() {
    return std::static_pointer_cast<UIViewController>(shared_from_this());
  }

  // --- The view.
  // Loads the view if needed (then viewDidLoad runs once) and returns it.
  const std::shared_ptr<UIView>& view();
  // The view without loading it (nullptr when not loaded).
  UIView* viewIfLoaded() const { return view_.get(); }
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { view(); }
  // Replaces the view (no viewDidLoad); a null view unloads it.
  void setView(std::shared_ptr<UIView> view);
  // Creates the view. The default uses the view builder (storyboard scenes), else a plain view
  // with the main screen's bounds. Overrides must call setView.
  virtual void loadView();
  virtual void viewDidLoad() {}
  // Scene factories give the builder that makes the scene's view and connects its outlets.
  void setViewBuilder(ViewBuilder builder) { viewBuilder_ = std::move(builder); }
  // Called once by the storyboard after the scene factory built the controller.
  virtual void awakeFromNib() {}
  virtual void didReceiveMemoryWarning() {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}

  // --- Appearance.
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  // Container controllers call these around showing or hiding a child.
  void beginAppearanceTransition(bool isAppearing, bool animated);
  void endAppearanceTransition();
  AppearanceState appearanceState() const { return appearance_; }
  // Appeared (its viewDidAppear ran and viewWillDisappear did not yet).
  bool isAppeared() const { return appearance_ == AppearanceState::appeared; }
  virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
  // The children that receive this controller's appearance callbacks.
  virtual std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const;

  // --- Title and navigation item.
  const std::optional<std::string>& title() const { return title_; }
  // Also sets the navigation item's title.
  virtual void setTitle(std::optional<std::string> title);
  UINavigationItem& navigationItem() { return *navigationItem_; }
  const std::shared_ptr<UINavigationItem>& navigationItemPointer() const { return navigationItem_; }
  // The item the controller shows in a tab bar; made on first use with the controller's title.
  UITabBarItem& tabBarItem();
  const std::shared_ptr<UITabBarItem>& tabBarItemPointer() {
    tabBarItem();
    return tabBarItem_;
  }
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides) { hidesBottomBarWhenPushed_ = hides; }

  // --- Containment.
  UIViewController* parentViewController() const { return parent_; }
  const std::vector<std::shared_ptr<UIViewController>>& childViewControllers() const {
    return children_;
  }
  // Calls willMoveToParentViewController(this) on the child; the container calls
  // didMoveToParentViewController itself, as on the platform.
  void addChildViewController(std::shared_ptr<UIViewController> child);
  // Calls didMoveToParentViewController(nullptr); the container calls willMove… before.
  void removeFromParentViewController();
  virtual void willMoveToParentViewController(UIViewController* parent) { (void)parent; }
  virtual void didMoveToParentViewController(UIViewController* parent) { (void)parent; }
  bool isMovingToParentViewController() const { return movingToParent_; }
  bool isMovingFromParentViewController() const { return movingFromParent_; }
  // The nearest navigation controller among this controller and its ancestors... excluding
  // itself: the nearest ancestor that is a navigation controller.
  UINavigationController* navigationController() const;
  // The nearest ancestor that is a tab bar controller.
  UITabBarController* tabBarController() const;

  // --- Presentation.
  void presentViewController(std::shared_ptr<UIViewController> controller, bool animated,
                             std::function<void()> completion = nullptr);
  // Dismisses the controller this one presents, or (when it presents none) the one that
  // presents it (or its root-most ancestor).
  void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr);
  // The controller presented by this controller's root-most ancestor, or nullptr.
  std::shared_ptr<UIViewController> presentedViewController() const;
  // The controller that presents this one (or its root-most ancestor), or nullptr.
  std::shared_ptr<UIViewController> presentingViewController() const;
  UIModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(UIModalPresentationStyle style) { presentationStyle_ = style; }
  UIModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(UIModalTransitionStyle style) { transitionStyle_ = style; }
  std::shared_ptr<UIViewControllerTransitioningDelegate> transitioningDelegate() const {
    return transitioningDelegate_.lock();
  }
  // Held weakly, as on the platform.
  void setTransitioningDelegate(const std::shared_ptr<UIViewControllerTransitioningDelegate>& d) {
    transitioningDelegate_ = d;
  }
  bool definesPresentationContext() const { return definesPresentationContext_; }
  void setDefinesPresentationContext(bool defines) { definesPresentationContext_ = defines; }
  // The presentation controller of the current presentation of this controller, or nullptr.
  UIPresentationController* presentationController() const { return presentationController_.get(); }
  // The coordinator of the animated transition this controller takes part in, or nullptr.
  UIViewControllerTransitionCoordinator* transitionCoordinator() const;
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }

  // --- Storyboard and segues.
  const std::shared_ptr<UIStoryboard>& storyboard() const { return storyboard_; }
  void setStoryboard(std::shared_ptr<UIStoryboard> storyboard) {
    storyboard_ = std::move(storyboard);
  }
  void performSegueWithIdentifier(const std::string& identifier, std::any sender);
  virtual bool shouldPerformSegueWithIdentifier(const std::string& identifier,
                                                const std::any& sender) {
    (void)identifier;
    (void)sender;
    return true;
  }
  virtual void prepareForSegue(UIStoryboardSegue& segue, const std::any& sender) {
    (void)segue;
    (void)sender;
  }
  // Scene factories: a segue leaving this controller.
  void addSegue(const std::string& identifier, SegueTemplate segue);
  bool hasSegue(const std::string& identifier) const;

  // --- Status bar, rotation, editing.
  virtual UIStatusBarStyle preferredStatusBarStyle() const {
    return UIStatusBarStyle::defaultStyle;
  }
  virtual bool prefersStatusBarHidden() const { return false; }
  void setNeedsStatusBarAppearanceUpdate();
  virtual UIInterfaceOrientationMask supportedInterfaceOrientations() const {
    return UIInterfaceOrientationMask::allButUpsideDown;
  }
  virtual bool shouldAutorotate() const { return true; }
  // The controller's view is about to take `size` (the device turned: UIApplication.h). The
  // default tells the children, with the same size. `coordinator` is nullptr: the stand-in
  // turns at once, with no transition to animate alongside.
  virtual void viewWillTransitionToSize(CGSize size,
                                        UIViewControllerTransitionCoordinator* coordinator);
  // Asks the application to re-evaluate the interface orientation (UIApplication.h).
  static void attemptRotationToDeviceOrientation();
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated);
  // An item that toggles editing ("Edit"/"Done" in the device's language, UIKitTexts.h);
  // created on first use.
  std::shared_ptr<UIBarButtonItem> editButtonItem();

  // --- Responder chain.
  UIResponder* nextResponder() const override;
  UIWindow* responderWindow() const override;

  // --- Inspection.
  // The dynamic class name without namespaces, e.g. "UINavigationController".
  std::string className() const;
  // "<ClassName \"title\">" for messages and dumps.
  std::string debugDescription() const;

 private:
  friend class PresentationEngine;
  friend class UINavigationController;
  friend class UIWindow;
  friend class UITabBarController;
  friend class UIPageViewController;

  UIViewController* rootAncestor();
  const UIViewController* rootAncestor() const;

  // The view (owned) and how to make it.
  std::shared_ptr<UIView> view_;
  ViewBuilder viewBuilder_;
  bool viewDidLoadRan_ = false;
  AppearanceState appearance_ = AppearanceState::disappeared;
  bool appearanceAnimated_ = false;
  // Title and items.
  std::optional<std::string> title_;
  std::shared_ptr<UINavigationItem> navigationItem_;
  std::shared_ptr<UIBarButtonItem> editButtonItem_;
  std::shared_ptr<UITabBarItem> tabBarItem_;
  bool hidesBottomBarWhenPushed_ = false;
  bool editing_ = false;
  // Containment: owned children, non-owning parent (cleared when the parent goes).
  UIViewController* parent_ = nullptr;
  std::vector<std::shared_ptr<UIViewController>> children_;
  bool movingToParent_ = false;
  bool movingFromParent_ = false;
  // Presentation: owned presented controller and presentation controller; weak presenter.
  std::shared_ptr<UIViewController> presented_;
  std::weak_ptr<UIViewController> presenting_;
  std::shared_ptr<UIPresentationController> presentationController_;
  UIModalPresentationStyle presentationStyle_ = UIModalPresentationStyle::fullScreen;
  UIModalTransitionStyle transitionStyle_ = UIModalTransitionStyle::coverVertical;
  std::weak_ptr<UIViewControllerTransitioningDelegate> transitioningDelegate_;
  bool definesPresentationContext_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  std::shared_ptr<UIViewControllerTransitionCoordinator> coordinator_;
  // Storyboard and segue templates.
  std::shared_ptr<UIStoryboard> storyboard_;
  std::map<std::string, std::shared_ptr<SegueTemplate>> segues_;
};

}  // namespace platform
