// A page view controller: one page (a child controller) at a time, turned by swipes.
//
// Models the platform's UIPageViewController in its one-page form: setViewControllers shows a
// page (direction, animated or not, completion), the data source answers the pages before and
// after the current one, and a user's horizontal swipe on the view (UserInput::swipe: left turns
// forward, right turns back; up/down for the vertical orientation) asks it for the neighbour
// and turns the page: delegate willTransitionToViewControllers, the appearance callbacks of the
// leaving and arriving page, the turn's animation (0.3 s on the manual clock), then
// didFinishAnimating (finished, the previous pages, completed). A swipe with no neighbour, or
// on a disabled recogniser (gestureRecognizers), does nothing. Pages the controller no longer
// shows are released. With the scroll style, a data source that answers a number of pages gets
// a page indicator (pageIndicator).
// Ownership: the controller owns the page it shows; data source and delegate are not owned.
// Not modelled: two-page spreads, spine locations, page curl's interactive turning.
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uikit/UIViewController.h"

namespace platform {

class UIPageViewController;

enum class UIPageViewControllerTransitionStyle : int { pageCurl = 0, scroll = 1 };
enum class UIPageViewControllerNavigationOrientation : int { horizontal = 0, vertical = 1 };
enum class UIPageViewControllerNavigationDirection : int { forward = 0, reverse = 1 };

class UIPageViewControllerDataSource {
 public:
  virtual ~UIPageViewControllerDataSource() = default;
  virtual std::shared_ptr<UIViewController> viewControllerBeforeViewController(
      UIPageViewController& pageViewController, UIViewController& viewController) = 0;
  virtual std::shared_ptr<UIViewController> viewControllerAfterViewController(
      UIPageViewController& pageViewController, UIViewController& viewController) = 0;
  // The page indicator of the scroll style: the number of pages (0: no indicator) and the
  // index of the page on screen.
  virtual int presentationCountForPageViewController(UIPageViewController& pageViewController) {
    (void)pageViewController;
    return 0;
  }
  virtual int presentationIndexForPageViewController(UIPageViewController& pageViewController) {
    (void)pageViewController;
    return 0;
  }
};

class UIPageViewControllerDelegate {
 public:
  virtual ~UIPageViewControllerDelegate() = default;
  virtual void willTransitionToViewControllers(
      UIPageViewController& pageViewController,
      const std::vector<std::shared_ptr<UIViewController>>& pending) {
    (void)pageViewController;
    (void)pending;
  }
  virtual void didFinishAnimating(UIPageViewController& pageViewController, bool finished,
                                  const std::vector<std::shared_ptr<UIViewController>>& previous,
                                  bool completed) {
    (void)pageViewController;
    (void)finished;
    (void)previous;
    (void)completed;
  }
};

class UIPageViewController : public UIViewController {
 public:
  explicit UIPageViewController(
      UIPageViewControllerTransitionStyle style = UIPageViewControllerTransitionStyle::scroll,
      UIPageViewControllerNavigationOrientation orientation =
          UIPageViewControllerNavigationOrientation::horizontal,
      CGFloat interPageSpacing = 0);

  UIPageViewControllerTransitionStyle transitionStyle() const { return style_; }
  UIPageViewControllerNavigationOrientation navigationOrientation() const { return orientation_; }
  CGFloat interPageSpacing() const { return spacing_; }
  UIPageViewControllerDataSource* dataSource() const { return dataSource_; }
  void setDataSource(UIPageViewControllerDataSource* dataSource) { dataSource_ = dataSource; }
  UIPageViewControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(UIPageViewControllerDelegate* delegate) { delegate_ = delegate; }

  // The page on screen (empty before setViewControllers).
  std::vector<std::shared_ptr<UIViewController>> viewControllers() const;
  // REQUIRES: exactly one controller.
  void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers,
                          UIPageViewControllerNavigationDirection direction, bool animated,
                          std::function<void(bool finished)> completion);

  // What the page indicator shows: the index of the page on screen and the number of pages,
  // when the style is scroll and the data source answers a number of pages.
  struct PageIndicator {
    int index = 0;
    int count = 0;
  };
  std::optional<PageIndicator> pageIndicator();

  // The recognisers that turn the pages on a person's swipe (on the controller's view; none
  // before the view loads). A disabled one turns no page.
  const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const {
    return pageTurnRecognizers_;
  }

  // A user's page turn; returns whether a page was turned.
  bool userTurnPage(UIPageViewControllerNavigationDirection direction);

  void loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
  std::vector<std::shared_ptr<UIViewController>> childViewControllersForAppearance() const override;

 private:
  void show(std::shared_ptr<UIViewController> page, bool animated, bool fromUser,
            std::function<void(bool)> completion);
  void handleSwipe(UIGestureRecognizer& recognizer);

  UIPageViewControllerTransitionStyle style_;
  UIPageViewControllerNavigationOrientation orientation_;
  CGFloat spacing_;
  UIPageViewControllerDataSource* dataSource_ = nullptr;
  UIPageViewControllerDelegate* delegate_ = nullptr;
  std::shared_ptr<UIViewController> page_;
  std::vector<std::shared_ptr<UIGestureRecognizer>> pageTurnRecognizers_;
};

}  // namespace platform
