/*
 * Implements lazy view loading, the appearance state machine, containment, the lookups that walk
 * the parent chain, segue dispatch, the edit button and the responder chain. view() runs loadView
 * and then viewDidLoad once. beginAppearanceTransition and endAppearanceTransition move
 * appearance_ through appearing to appeared, or disappearing to disappeared, and repeat each step
 * on the children whose views lie inside this view. The presented controller, presenter and
 * coordinator are found by walking the raw parent_ pointers up to the root ancestor.
 * performSegueWithIdentifier builds a UIStoryboardSegue whose perform() either pushes onto a
 * navigation controller or presents.
 */
#include "platform/uikit/UIViewController.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKitInternal.h"
#include "platform/uikit/UIKitTexts.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

// Made here so navigationItem() can dereference it without a check.
UIViewController::UIViewController() : navigationItem_(std::make_shared<UINavigationItem>()) {
  requireMainThread("UIViewController");
}

UIViewController::~UIViewController() {
  // Back references are cleared only while they still name this controller, so a view or child now
  // owned elsewhere keeps its new owner, and no child keeps a parent_ that points at freed memory.
  if (view_ && view_->owningViewController() == this) view_->setOwningViewController(nullptr);
  for (auto& child : children_) {
    if (child->parent_ == this) child->parent_ = nullptr;
  }
}

// --- The view.

const std::shared_ptr<UIView>& UIViewController::view() {
  requireMainThread("UIViewController::view");
  if (!view_) {
    loadView();
    // A loadView override that never calls setView ends here with an exception.
    if (!view_) {
      raiseException(kNSInternalInconsistencyException,
                     debugDescription() + " loadView did not set a view");
    }
    // The flag keeps viewDidLoad to one run even when the view is later unloaded with
    // setView(nullptr) and loaded again.
    if (!viewDidLoadRan_) {
      viewDidLoadRan_ = true;
      viewDidLoad();
    }
  }
  return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
  if (view_ && view_->owningViewController() == this) view_->setOwningViewController(nullptr);
  view_ = std::move(view);
  if (view_) view_->setOwningViewController(this);
}

void UIViewController::loadView() {
  if (viewBuilder_) {
    // The builder gets *this so it can connect outlets. Its result goes through setView, which
    // records this controller as the view's owner.
    auto built = viewBuilder_(*this);
    setView(std::move(built));
    return;
  }
  setView(std::make_shared<UIView>(UIScreen::mainScreen().bounds()));
}

// --- Appearance.

std::vector<std::shared_ptr<UIViewController>> UIViewController::childViewControllersForAppearance()
    const {
  std::vector<std::shared_ptr<UIViewController>> out;
  if (!view_) return out;
  for (auto& child : children_) {
    // A child whose view is not loaded, or not yet added under this view, gets nothing here. If
    // its view reaches the window later, it gets its callbacks through rootViewMovedWindow.
    if (child->view_ && child->view_->isDescendantOfView(view_.get())) out.push_back(child);
  }
  return out;
}

void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  requireMainThread("UIViewController::beginAppearanceTransition");
  // An override of a callback may drop the last owner of this controller; the lock keeps it alive
  // until the method returns.
  auto keepAlive = weak_from_this().lock();
  if (isAppearing) {
    // Calling this twice to appear yields one viewWillAppear.
    if (appearance_ == AppearanceState::appearing || appearance_ == AppearanceState::appeared) {
      return;
    }
    // Loads the view so viewWillAppear can use it.
    view();
    appearance_ = AppearanceState::appearing;
    // Kept so that endAppearanceTransition passes the same flag to the did callbacks.
    appearanceAnimated_ = animated;
    viewWillAppear(animated);
  } else {
    if (appearance_ == AppearanceState::disappearing ||
        appearance_ == AppearanceState::disappeared) {
      return;
    }
    appearance_ = AppearanceState::disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  // Children are told after their parent, so the parent's will callback runs first.
  if (shouldAutomaticallyForwardAppearanceMethods()) {
    for (auto& child : childViewControllersForAppearance()) {
      child->beginAppearanceTransition(isAppearing, animated);
    }
  }
}

void UIViewController::endAppearanceTransition() {
  auto keepAlive = weak_from_this().lock();
  // In the appeared or disappeared state there is nothing to finish, and nothing is forwarded.
  if (appearance_ == AppearanceState::appearing) {
    appearance_ = AppearanceState::appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == AppearanceState::disappearing) {
    appearance_ = AppearanceState::disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  if (shouldAutomaticallyForwardAppearanceMethods()) {
    for (auto& child : childViewControllersForAppearance()) child->endAppearanceTransition();
  }
}

namespace uikit_internal {

// Runs when a child's root view enters or leaves a window. It acts only for a parent that forwards
// automatically and has appeared, and it runs begin and end together without animation. For
// example, a disappeared child whose view is added gets viewWillAppear(false) and then
// viewDidAppear(false).
void rootViewMovedWindow(UIViewController& controller, bool inWindow) {
  UIViewController* parent = controller.parentViewController();
  if (!parent || !parent->shouldAutomaticallyForwardAppearanceMethods() || !parent->isAppeared()) {
    return;
  }
  if (inWindow && controller.appearanceState() == UIViewController::AppearanceState::disappeared) {
    controller.beginAppearanceTransition(true, false);
    controller.endAppearanceTransition();
  } else if (!inWindow && controller.isAppeared()) {
    controller.beginAppearanceTransition(false, false);
    controller.endAppearanceTransition();
  }
}

}  // namespace uikit_internal

// --- Title.

void UIViewController::setTitle(std::optional<std::string> title) {
  title_ = title;
  navigationItem_->setTitle(std::move(title));
}

// --- Containment.

void UIViewController::addChildViewController(std::shared_ptr<UIViewController> child) {
  requireMainThread("UIViewController::addChildViewController");
  if (!child || child.get() == this) {
    raiseException(kNSInvalidArgumentException, "a controller cannot be its own child");
  }
  // Adding the same child again does nothing. Moving a child from another parent first removes it
  // there, which calls didMoveToParentViewController(nullptr).
  if (child->parent_ == this) return;
  if (child->parent_) child->removeFromParentViewController();
  // This runs before parent_ is set, so the callback still sees the old parent.
  child->willMoveToParentViewController(this);
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void UIViewController::removeFromParentViewController() {
  requireMainThread("UIViewController::removeFromParentViewController");
  if (!parent_) return;
  // Erasing from the parent's list may drop the last shared_ptr to this controller; keepAlive lets
  // the lines after it run on a live object.
  auto keepAlive = weak_from_this().lock();
  auto& siblings = parent_->children_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                [&](const auto& c) { return c.get() == this; }),
                 siblings.end());
  parent_ = nullptr;
  didMoveToParentViewController(nullptr);
}

UINavigationController* UIViewController::navigationController() const {
  // The walk starts at parent_, so a navigation controller is never its own
  // navigationController().
  for (UIViewController* p = parent_; p; p = p->parent_) {
    if (auto* nav = dynamic_cast<UINavigationController*>(p)) return nav;
  }
  return nullptr;
}

UITabBarController* UIViewController::tabBarController() const {
  for (UIViewController* p = parent_; p; p = p->parent_) {
    if (auto* tabs = dynamic_cast<UITabBarController*>(p)) return tabs;
  }
  return nullptr;
}

UITabBarItem& UIViewController::tabBarItem() {
  // The title is copied when the item is made; setTitle later updates only the navigation item.
  if (!tabBarItem_) tabBarItem_ = std::make_shared<UITabBarItem>(title_, nullptr, 0);
  return *tabBarItem_;
}

UIViewController* UIViewController::rootAncestor() {
  UIViewController* c = this;
  while (c->parent_) c = c->parent_;
  return c;
}

const UIViewController* UIViewController::rootAncestor() const {
  const UIViewController* c = this;
  while (c->parent_) c = c->parent_;
  return c;
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
  // Presentation state lives on the root ancestor, so any descendant reports what the root
  // presents.
  return rootAncestor()->presented_;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
  // The first ancestor, this controller included, whose presenter is still alive answers.
  for (const UIViewController* c = this; c; c = c->parent_) {
    if (auto p = c->presenting_.lock()) return p;
  }
  return nullptr;
}

UIViewControllerTransitionCoordinator* UIViewController::transitionCoordinator() const {
  for (const UIViewController* c = this; c; c = c->parent_) {
    if (c->coordinator_) return c->coordinator_.get();
  }
  return nullptr;
}

// --- Segues.

void UIViewController::addSegue(const std::string& identifier, SegueTemplate segue) {
  // A second template with the same identifier replaces the first. Templates are shared so a copy
  // taken during a segue outlives a replacement.
  segues_[identifier] = std::make_shared<SegueTemplate>(std::move(segue));
}

bool UIViewController::hasSegue(const std::string& identifier) const {
  return segues_.count(identifier) != 0;
}

void UIViewController::performSegueWithIdentifier(const std::string& identifier, std::any sender) {
  requireMainThread("UIViewController::performSegueWithIdentifier");
  auto it = segues_.find(identifier);
  if (it == segues_.end()) {
    raiseException(
        kNSInvalidArgumentException,
        "Receiver (" + debugDescription() + ") has no segue with identifier '" + identifier + "'");
  }
  auto segueTemplate = it->second;  // the template may be replaced by the code below
  // When this returns false, the destination is never created.
  if (!shouldPerformSegueWithIdentifier(identifier, sender)) return;
  auto destination = segueTemplate->destination ? segueTemplate->destination() : nullptr;
  if (!destination) {
    raiseException(kNSInternalInconsistencyException,
                   "segue '" + identifier + "' of " + debugDescription() + " has no destination");
  }
  UIStoryboardSegue segue(identifier, sharedFromThis(), destination);
  segue.setTemplate(*segueTemplate);
  // prepareForSegue runs before perform, so the destination is configured before it is pushed or
  // presented.
  prepareForSegue(segue, sender);
  segue.perform();
}

void UIStoryboardSegue::perform() {
  switch (template_.kind) {
    case UIStoryboardSegueKind::custom:
      if (template_.perform) template_.perform(*this);
      return;
    case UIStoryboardSegueKind::show:
      // A show segue pushes onto the nearest ancestor navigation controller, or onto the source
      // itself when the source is one. Otherwise it falls through to a modal presentation.
      if (UINavigationController* nav = source_->navigationController()) {
        nav->pushViewController(destination_, template_.animated);
        return;
      }
      if (auto* nav = dynamic_cast<UINavigationController*>(source_.get())) {
        nav->pushViewController(destination_, template_.animated);
        return;
      }
      [[fallthrough]];
    case UIStoryboardSegueKind::presentModally:
      // Styles from the template replace the destination's own styles only when the template sets
      // them.
      if (template_.presentationStyle)
        destination_->setModalPresentationStyle(*template_.presentationStyle);
      if (template_.transitionStyle)
        destination_->setModalTransitionStyle(*template_.transitionStyle);
      source_->presentViewController(destination_, template_.animated);
      return;
  }
}

// --- Status bar, rotation, editing.

void UIViewController::setNeedsStatusBarAppearanceUpdate() {}

void UIViewController::attemptRotationToDeviceOrientation() {
  UIApplication::sharedApplication().attemptRotationToDeviceOrientation();
}

void UIViewController::viewWillTransitionToSize(
    CGSize size, UIViewControllerTransitionCoordinator* coordinator) {
  // The loop runs over a copy, so a child that adds or removes children during the callback cannot
  // invalidate it.
  const auto children = children_;  // a child may change the list
  for (auto& child : children) child->viewWillTransitionToSize(size, coordinator);
}

void UIViewController::setEditing(bool editing, bool animated) {
  (void)animated;
  editing_ = editing;
  // Keeps the item's title and style in step with the editing state once the item exists.
  if (editButtonItem_) {
    editButtonItem_->setTitle(uikitText(editing ? UIKitText::done : UIKitText::edit));
    editButtonItem_->setStyle(editing ? UIBarButtonItemStyle::done : UIBarButtonItemStyle::plain);
  }
}

std::shared_ptr<UIBarButtonItem> UIViewController::editButtonItem() {
  if (!editButtonItem_) {
    editButtonItem_ = std::make_shared<UIBarButtonItem>(
        uikitText(editing_ ? UIKitText::done : UIKitText::edit), UIBarButtonItemStyle::plain);
    // The action captures the controller weakly, so controller, item and action form no ownership
    // cycle. A tap after the controller is gone does nothing.
    std::weak_ptr<UIResponder> weak = weak_from_this();
    editButtonItem_->setAction([weak](UIBarButtonItem&) {
      if (auto self = std::static_pointer_cast<UIViewController>(weak.lock())) {
        self->setEditing(!self->editing_, true);
      }
    });
  }
  return editButtonItem_;
}

// --- Responder chain.

UIResponder* UIViewController::nextResponder() const {
  // The order is the superview, then the presenter, then the parent controller.
  if (view_ && view_->superview()) return view_->superview();
  if (auto p = presentingViewController()) return p.get();
  return parent_;
}

UIWindow* UIViewController::responderWindow() const {
  return view_ ? view_->window() : nullptr;
}

std::string UIViewController::className() const {
  return classNameOf(typeid(*this));
}

std::string UIViewController::debugDescription() const {
  std::string d = "<";
  d += className();
  if (title_) d += " " + debugForm(*title_);
  return d + ">";
}

}  // namespace platform
