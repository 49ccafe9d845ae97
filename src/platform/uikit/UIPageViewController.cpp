/*
 * Holds at most one visible page and swaps it through show, which both setViewControllers and user
 * swipes reach. show makes the new page a child, sends appearance calls while this controller is
 * appeared and adds the page's view. It then finishes at once or after a 0.3 s slide in from the
 * right. The finish step removes the old page's view, ends appearance, detaches the old child and
 * tells the delegate only for user turns. The swipe recognizers made in loadView lead to
 * userTurnPage, which asks the data source for the neighbouring page.
 */
#include "platform/uikit/UIPageViewController.h"

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIScreen.h"

namespace platform {

UIPageViewController::UIPageViewController(UIPageViewControllerTransitionStyle style,
                                           UIPageViewControllerNavigationOrientation orientation,
                                           CGFloat interPageSpacing)
    : style_(style), orientation_(orientation), spacing_(interPageSpacing) {}

std::vector<std::shared_ptr<UIViewController>> UIPageViewController::viewControllers() const {
  // Empty when no page has been set.
  if (!page_) return {};
  return {page_};
}

void UIPageViewController::setViewControllers(
    std::vector<std::shared_ptr<UIViewController>> controllers,
    UIPageViewControllerNavigationDirection direction, bool animated,
    std::function<void(bool finished)> completion) {
  (void)direction;
  requireMainThread("UIPageViewController::setViewControllers");
  // Exactly one non-null page is required; the direction is unused.
  if (controllers.size() != 1 || !controllers.front()) {
    raiseException(kNSInvalidArgumentException,
                   "The number of view controllers provided (" +
                       std::to_string(controllers.size()) +
                       ") doesn't match the number required (1) for the requested transition");
  }
  show(controllers.front(), animated, false, std::move(completion));
}

void UIPageViewController::show(std::shared_ptr<UIViewController> page, bool animated,
                                bool fromUser, std::function<void(bool)> completion) {
  auto keepAlive = weak_from_this().lock();
  auto previous = page_;
  // Showing the current page again sends no callbacks and calls completion(true) at once.
  if (page == previous) {
    if (completion) completion(true);
    return;
  }
  if (fromUser && delegate_) delegate_->willTransitionToViewControllers(*this, {page});
  // Read once, so the finish step sends "did" appearance calls only when "will" calls were sent.
  const bool onScreen = isAppeared();
  // A page that is already a child here is not added to children_ a second time.
  if (page->parent_ != this) {
    page->willMoveToParentViewController(this);
    page->parent_ = this;
    children_.push_back(page);
  }
  if (onScreen && previous) previous->beginAppearanceTransition(false, animated);
  if (onScreen) page->beginAppearanceTransition(true, animated);
  page_ = page;
  if (isViewLoaded()) {
    auto& view = page->view();
    view->setFrame(viewIfLoaded()->bounds());
    view->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                              UIViewAutoresizing::flexibleHeight);
    viewIfLoaded()->addSubview(view);
  }
  std::weak_ptr<UIResponder> weakSelf = weak_from_this();
  // owned is false when no shared_ptr holds this controller; the finish step then still runs. If
  // it was owned and has since been destroyed, the step returns without touching it.
  const bool owned = !weakSelf.expired();
  auto finish = [this, weakSelf, owned, previous, page, onScreen, fromUser, completion](bool) {
    auto self = weakSelf.lock();
    if (owned && !self) return;  // the page view controller went away meanwhile
    if (previous) {
      if (previous->viewIfLoaded() && previous->viewIfLoaded()->superview() == viewIfLoaded()) {
        previous->viewIfLoaded()->removeFromSuperview();
      }
      if (onScreen) previous->endAppearanceTransition();
    }
    if (onScreen) page->endAppearanceTransition();
    if (previous) {
      // The old page is detached only after its appearance transition has ended.
      previous->willMoveToParentViewController(nullptr);
      previous->removeFromParentViewController();
    }
    page->didMoveToParentViewController(this);
    if (fromUser && delegate_) {
      std::vector<std::shared_ptr<UIViewController>> before;
      if (previous) before.push_back(previous);
      // The delegate gets the previous page as the pages before the turn, and true for both
      // finished and completed.
      delegate_->didFinishAnimating(*this, true, before, true);
    }
    if (completion) completion(true);
  };
  // Without animation, or with no loaded view, completion runs before show returns. Animated, the
  // page starts one width to the right (x=320 for width 320) and slides to 0.
  if (animated && isViewLoaded()) {
    UIView* view = page->viewIfLoaded();
    const CGRect bounds = viewIfLoaded()->bounds();
    view->setFrame(bounds.offsetBy(bounds.width(), 0));
    UIView::animateWithDuration(
        0.3, 0, UIViewAnimationOptions::none, [&] { view->setFrame(bounds); }, finish);
  } else {
    finish(true);
  }
}

bool UIPageViewController::userTurnPage(UIPageViewControllerNavigationDirection direction) {
  // With no page or no data source a turn does nothing and returns false.
  if (!page_ || !dataSource_) return false;
  auto next = direction == UIPageViewControllerNavigationDirection::forward
                  ? dataSource_->viewControllerAfterViewController(*this, *page_)
                  : dataSource_->viewControllerBeforeViewController(*this, *page_);
  // A null neighbour, as at either end of the pages, means no turn.
  if (!next) return false;
  show(next, true, true, nullptr);
  return true;
}

void UIPageViewController::handleSwipe(UIGestureRecognizer& recognizer) {
  auto* swipe = dynamic_cast<UISwipeGestureRecognizer*>(&recognizer);
  if (!swipe || recognizer.state() != UIGestureRecognizerState::ended) return;
  using D = UISwipeGestureRecognizerDirection;
  // A swipe left or up turns forward; right or down turns back.
  const bool forward = hasAny(swipe->direction(), D::left | D::up);
  userTurnPage(forward ? UIPageViewControllerNavigationDirection::forward
                       : UIPageViewControllerNavigationDirection::reverse);
}

void UIPageViewController::loadView() {
  auto view = std::make_shared<UIView>(UIScreen::mainScreen().bounds());
  using D = UISwipeGestureRecognizerDirection;
  const bool horizontal = orientation_ == UIPageViewControllerNavigationOrientation::horizontal;
  // Two recognizers per orientation, one for each way; they are kept in pageTurnRecognizers_ as
  // well as attached to the view.
  for (D d : horizontal ? std::vector<D>{D::left, D::right} : std::vector<D>{D::up, D::down}) {
    auto swipe =
        std::make_shared<UISwipeGestureRecognizer>(this, &UIPageViewController::handleSwipe);
    swipe->setDirection(d);
    view->addGestureRecognizer(swipe);
    pageTurnRecognizers_.push_back(swipe);
  }
  setView(view);
  // A page set before the view loaded gets its view added here.
  if (page_) {
    auto& pageView = page_->view();
    pageView->setFrame(view->bounds());
    pageView->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                  UIViewAutoresizing::flexibleHeight);
    view->addSubview(pageView);
  }
}

std::vector<std::shared_ptr<UIViewController>>
UIPageViewController::childViewControllersForAppearance() const {
  // Appearance calls are forwarded to the current page alone.
  return viewControllers();
}

void UIPageViewController::viewWillAppear(bool animated) {
  if (page_) page_->beginAppearanceTransition(true, animated);
}
void UIPageViewController::viewDidAppear(bool) {
  if (page_) page_->endAppearanceTransition();
}
void UIPageViewController::viewWillDisappear(bool animated) {
  if (page_) page_->beginAppearanceTransition(false, animated);
}
void UIPageViewController::viewDidDisappear(bool) {
  if (page_) page_->endAppearanceTransition();
}

}  // namespace platform

namespace platform {

std::optional<UIPageViewController::PageIndicator> UIPageViewController::pageIndicator() {
  // An indicator exists only in scroll style with a data source and a page; a count of zero or
  // less gives none. Count 5 with index 2 gives {2,5}.
  if (style_ != UIPageViewControllerTransitionStyle::scroll || !dataSource_ || !page_)
    return std::nullopt;
  const int count = dataSource_->presentationCountForPageViewController(*this);
  if (count <= 0) return std::nullopt;
  return PageIndicator{dataSource_->presentationIndexForPageViewController(*this), count};
}

}  // namespace platform
