/*
 * Tests the tab bar controller and the page view controller by reading a shared CallLog, in which
 * every RecordingViewController made by the fixture writes its lifecycle calls in the order they
 * happen. Each test first builds and shows its controllers, then empties the log with take(), so
 * the compared string holds only the calls that one user action caused. Taps and swipes go through
 * UserInput, which throws InputRefused when the target cannot take the input. The page tests use a
 * data source that builds numbered pages on demand and call advance() to let a transition finish
 * before checking the later callbacks.
 */
#include "platform/uikit/UITabBarController.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UIPageViewController.h"
#include "platform/uikit/UserInput.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

using testing_support::CallLog;
using testing_support::RecordingViewController;

// Logs the bar's delegate hook together with selectedIndex(), so the log shows whether the
// selection had already changed when the hook ran.
class Tabs : public UITabBarController {
 public:
  explicit Tabs(std::shared_ptr<CallLog> log) : log_(std::move(log)) {}
  void didSelectItem(UITabBar& bar, UITabBarItem& item) override {
    // An item with no title is logged as "?".
    log_->add("didSelectItem " + item.title().value_or("?") + " selected " +
              std::to_string(selectedIndex()));
    (void)bar;
  }

 private:
  std::shared_ptr<CallLog> log_;
};

class UITabBarControllerTest : public ::testing::Test {
 protected:
  // The fixture and every child it makes share one log, so calls from different controllers
  // interleave in the real order.
  std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
  std::shared_ptr<RecordingViewController> make(const std::string& name) {
    return std::make_shared<RecordingViewController>(name, log_);
  }
};

TEST_F(UITabBarControllerTest, AUsersTapSelectsTheTabAndThenTellsTheBarsDelegate) {
  auto tabs = std::make_shared<Tabs>(log_);
  auto a = make("A");
  auto b = make("B");
  tabs->setViewControllers({a, b});
  auto window = testing_support::showInWindow(tabs);
  EXPECT_EQ(tabs->tabBar().items().size(), 2u);
  // Drops the calls from setup and showing the window, so only the calls caused by the tap are
  // compared below.
  log_->take();
  UserInput::tapTab(*tabs, 1);
  // The new child loads its view first. Each will-callback comes before the matching did-callback.
  // The delegate is told last, with the index already at 1.
  EXPECT_EQ(log_->take(),
            "B viewDidLoad; A viewWillDisappear; B viewWillAppear; A viewDidDisappear; "
            "B viewDidAppear; didSelectItem B selected 1");
  EXPECT_EQ(tabs->selectedViewController(), b);
  EXPECT_EQ(b->tabBarController(), tabs.get());
  // Once the bar is hidden, the same kind of tap is refused instead of changing the selection.
  tabs->tabBar().setHidden(true);
  EXPECT_THROW(UserInput::tapTab(*tabs, 0), InputRefused);
}

TEST_F(UITabBarControllerTest, ReplacingTheChildrenKeepsTheSelectedChildWhenItStays) {
  auto tabs = std::make_shared<UITabBarController>();
  auto a = make("A"), b = make("B"), c = make("C");
  tabs->setViewControllers({a, b, c});
  tabs->setSelectedIndex(2);
  // C stays among the children, so it stays selected, and its index moves from 2 to 1.
  tabs->setViewControllers({b, c});
  EXPECT_EQ(tabs->selectedViewController(), c);
  // C is gone. Index 1 is kept and now names b.
  tabs->setViewControllers({a, b});
  EXPECT_EQ(tabs->selectedIndex(), 1) << "the index stays when the child went";
  // Index 1 does not exist among a single child, so the selection falls back to 0. B's parent link
  // is cleared because b was removed.
  tabs->setViewControllers({a});
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_EQ(b->parentViewController(), nullptr);
}

// Serves as both data source and delegate. Each page stores its number in its view's tag, so its
// neighbours are found by adding or subtracting one from that tag.
class Pages : public UIPageViewControllerDataSource, public UIPageViewControllerDelegate {
 public:
  std::shared_ptr<CallLog> log;
  int count = 3;
  std::shared_ptr<UIViewController> page(int n) {
    // Returning null outside 1..count is what stops paging at the first and last pages.
    if (n < 1 || n > count) return nullptr;
    auto p = std::make_shared<RecordingViewController>("P" + std::to_string(n), log);
    p->view()->setTag(n);
    return p;
  }
  std::shared_ptr<UIViewController> viewControllerBeforeViewController(
      UIPageViewController&, UIViewController& c) override {
    return page(c.view()->tag() - 1);
  }
  std::shared_ptr<UIViewController> viewControllerAfterViewController(
      UIPageViewController&, UIViewController& c) override {
    return page(c.view()->tag() + 1);
  }
  void didFinishAnimating(UIPageViewController&, bool finished,
                          const std::vector<std::shared_ptr<UIViewController>>& previous,
                          bool completed) override {
    // Logs the flags that were set and the title of the page the turn started from.
    log->add(std::string("didFinish ") + (finished ? "finished " : "") +
             (completed ? "completed " : "") + "from " + *previous.front()->title());
  }
};

TEST_F(UITabBarControllerTest, PagesTurnOnSwipesAndStopAtTheEnds) {
  Pages pages;
  pages.log = log_;
  auto pager = std::make_shared<UIPageViewController>();
  pager->setDataSource(&pages);
  pager->setDelegate(&pages);
  pager->setViewControllers({pages.page(1)}, UIPageViewControllerNavigationDirection::forward,
                            false, nullptr);
  auto window = testing_support::showInWindow(pager);
  log_->take();
  // A vertical swipe does nothing on this pager, so swipe() reports it as not handled.
  EXPECT_FALSE(UserInput::swipe(*pager->view(), UISwipeGestureRecognizerDirection::up));
  UserInput::swipe(*pager->view(), UISwipeGestureRecognizerDirection::right);  // back: no page 0
  EXPECT_EQ(pager->viewControllers().front()->title(), "P1");
  // The left swipe turns forward to P2. At first only the will-callbacks run, while the transition
  // is animating.
  UserInput::swipe(*pager->view(), UISwipeGestureRecognizerDirection::left);
  EXPECT_EQ(log_->take(),
            "P2 viewDidLoad; P1 viewWillDisappear animated; P2 viewWillAppear animated");
  // After 0.3 seconds the transition ends. The did-callbacks, the parent changes and the
  // delegate's report follow, in that order.
  advance(0.3);
  EXPECT_EQ(log_->take(),
            "P1 viewDidDisappear animated; P2 viewDidAppear animated; P1 didMoveToParent nil; "
            "P2 didMoveToParent parent; didFinish finished completed from P1");
  EXPECT_EQ(pager->viewControllers().front()->title(), "P2");
  // The old page has left, so the pager holds a single child.
  EXPECT_EQ(pager->childViewControllers().size(), 1u);
}

// A data source that answers the number of pages gets an indicator, with the scroll style only.
class CountedPages : public Pages {
 public:
  // Counting pages from count (3) and indexing by tag minus one (P1 gives 0) is what gives the
  // pager an indicator.
  int presentationCountForPageViewController(UIPageViewController&) override { return count; }
  int presentationIndexForPageViewController(UIPageViewController& pager) override {
    return pager.viewControllers().front()->view()->tag() - 1;
  }
};

TEST_F(UITabBarControllerTest, APageIndicatorShowsThePageAmongThePages) {
  CountedPages pages;
  pages.log = log_;
  auto pager = std::make_shared<UIPageViewController>();
  pager->setDataSource(&pages);
  // Until a page is set, there is no current page to index, so no indicator exists.
  EXPECT_FALSE(pager->pageIndicator()) << "no page yet";
  pager->setViewControllers({pages.page(1)}, UIPageViewControllerNavigationDirection::forward,
                            false, nullptr);
  auto window = testing_support::showInWindow(pager);
  ASSERT_TRUE(pager->pageIndicator());
  EXPECT_EQ(pager->pageIndicator()->count, 3);
  EXPECT_EQ(pager->pageIndicator()->index, 0);
  UserInput::swipe(*pager->view(), UISwipeGestureRecognizerDirection::left);
  advance(0.3);
  // The swipe moved to P2 (tag 2), so the index becomes 1.
  EXPECT_EQ(pager->pageIndicator()->index, 1);
  // Without a count, or with the page curl style, there is none.
  Pages plain;
  plain.log = log_;
  pager->setDataSource(&plain);
  // Plain answers neither count nor index, so swapping it in removes the indicator.
  EXPECT_FALSE(pager->pageIndicator());
  auto curl = std::make_shared<UIPageViewController>(UIPageViewControllerTransitionStyle::pageCurl);
  curl->setDataSource(&pages);
  curl->setViewControllers({pages.page(1)}, UIPageViewControllerNavigationDirection::forward, false,
                           nullptr);
  EXPECT_FALSE(curl->pageIndicator());
  // Plain is destroyed before pager, so the raw data source pointer is cleared here rather than
  // left pointing at it.
  pager->setDataSource(nullptr);
}

}  // namespace
}  // namespace platform
