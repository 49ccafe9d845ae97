// The walkthrough's paging shell and its second page, as the storyboard "Walkthrough" makes
// them: the shell's pages come from its storyboard, a person cannot swipe them, and each page
// finds its neighbours by its number; the second page's start button goes back to the first
// screen of its navigation controller.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UserInput.h"
#include "support/AppShellFixture.h"
#include "support/UIKitTesting.h"
#include "updates/WTPage1ViewController.h"
#include "updates/xWTPage2ViewController.h"
#include "updates/xWalkthroughPageViewController.h"

namespace {

using platform::UIViewController;

// Fixture that builds walkthrough controllers from the "Walkthrough" storyboard by identifier and
// shows one as a window's root. window_ keeps the shown window alive for the rest of the test.
class WalkthroughPagesTest : public test::AppShellTest {
 protected:
  void TearDown() override {
    // The window is released before the base fixture's teardown runs.
    window_.reset();
    test::AppShellTest::TearDown();
  }

  static std::shared_ptr<platform::UIStoryboard> board() {
    return platform::UIStoryboard::storyboardWithName("Walkthrough");
  }
  static std::shared_ptr<xWalkthroughPageViewController> shell() {
    return board()->instantiate<xWalkthroughPageViewController>("walkthrough-pages");
  }
  static std::shared_ptr<xWTPage2ViewController> page2() {
    return board()->instantiate<xWTPage2ViewController>("walkthrough-page2");
  }
  // Installs the controller as the window's root, then advances one step so the work scheduled for
  // its appearance has run before the test looks.
  void show(std::shared_ptr<UIViewController> root) {
    window_ = testing_support::showInWindow(std::move(root));
    platform::advance(1);
  }

  std::shared_ptr<platform::UIWindow> window_;
};

TEST_F(WalkthroughPagesTest, TheShellShowsTheFirstPageOfItsStoryboardAndCannotBeSwiped) {
  auto pages = shell();
  ASSERT_TRUE(pages);
  show(pages);
  // The storyboard gives the shell exactly one page, the first. That page is also its visible
  // controller, and its view is a child of the shell's view.
  ASSERT_EQ(pages->pages().size(), 1u);
  auto first = std::dynamic_pointer_cast<WTPage1ViewController>(pages->pages()[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(pages->viewControllers(), pages->pages());
  EXPECT_EQ(pages->dataSource(), pages.get());
  EXPECT_TRUE(pages->prefersStatusBarHidden());
  EXPECT_EQ(first->viewIfLoaded()->superview(), pages->viewIfLoaded());
  // With a second page behind the first, a person's swipe still turns nothing: the shell
  // disabled its page-turning recognisers as it appeared.
  ASSERT_FALSE(pages->gestureRecognizers().empty());
  for (const auto& recognizer : pages->gestureRecognizers()) EXPECT_FALSE(recognizer->isEnabled());
  auto second = page2();
  // The second page is added only after appearance, so the swipe has a page to turn to, yet the
  // recognisers disabled during appearance keep the first page.
  pages->setPages({first, second});
  platform::UserInput::swipe(*pages->view(), platform::UISwipeGestureRecognizerDirection::left);
  platform::advance(1);
  EXPECT_EQ(pages->viewControllers().front(), first);
}

TEST_F(WalkthroughPagesTest, EachPageFindsItsNeighboursByItsNumber) {
  auto pages = shell();
  auto first = board()->instantiate<WTPage1ViewController>("walkthrough-page1");
  auto second = page2();
  auto stranger = std::make_shared<UIViewController>();
  ASSERT_TRUE(first && second);
  // Each page knows its own number, and neighbour lookup uses that number, not the page's position
  // in pages().
  EXPECT_EQ(first->pageno(), 1);
  EXPECT_EQ(second->pageno(), 2);
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<UIViewController>> pages;
    UIViewController* page;
    std::shared_ptr<UIViewController> after;
    std::shared_ptr<UIViewController> before;
  };
  // For page n, the page after is pages()[n] and the page before is pages()[n-2], when those
  // exist. Page 2 finds page 1 even when page 2 is not itself in the list, an empty list gives
  // none, and a controller without a page number gets none either way.
  const Case cases[] = {
      {"page 1 of one", {first}, first.get(), nullptr, nullptr},
      {"page 1 of two", {first, second}, first.get(), second, nullptr},
      {"page 2 of two", {first, second}, second.get(), nullptr, first},
      {"page 2 of one", {first}, second.get(), nullptr, first},
      {"page 2 of none", {}, second.get(), nullptr, nullptr},
      {"a page without a number", {first, second}, stranger.get(), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    pages->setPages(c.pages);
    // The shell is passed as the page view controller asking for the neighbour, as its own data
    // source.
    EXPECT_EQ(pages->viewControllerAfterViewController(*pages, *c.page), c.after) << c.name;
    EXPECT_EQ(pages->viewControllerBeforeViewController(*pages, *c.page), c.before) << c.name;
  }
}

TEST_F(WalkthroughPagesTest, AShellWithoutAStoryboardShowsNothing) {
  auto pages = std::make_shared<xWalkthroughPageViewController>();
  show(pages);
  // Without a storyboard, the shell shows with no pages, nothing visible and no data source.
  EXPECT_TRUE(pages->pages().empty());
  EXPECT_TRUE(pages->viewControllers().empty());
  EXPECT_EQ(pages->dataSource(), nullptr);
}

TEST_F(WalkthroughPagesTest, TheSecondPagesStartButtonGoesBackToTheFirstScreen) {
  auto root = std::make_shared<UIViewController>();
  auto nav = std::make_shared<platform::UINavigationController>(root);
  show(nav);
  // An extra screen between the root and page 2, so going back to the first screen means popping
  // two controllers, not one.
  nav->pushViewController(std::make_shared<UIViewController>(), false);
  auto second = page2();
  nav->pushViewController(second, false);
  platform::advance(1);
  // startButton is held weakly; locking it checks that the storyboard connected it once the page's
  // view loaded.
  auto start = second->startButton.lock();
  ASSERT_TRUE(start);
  EXPECT_EQ(start->titleForState(platform::UIControlState::normal), "Start");
  ASSERT_TRUE(platform::UserInput::tap(*start));
  platform::advance(1);
  // Only the root is left: the button popped back to the first screen, not just one screen back.
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(nav->topViewController(), root);
  // Outside a navigation controller the button does nothing.
  auto alone = page2();
  show(alone);
  // The tap is delivered, yet with no navigation controller above it the page stays the window's
  // root.
  EXPECT_TRUE(platform::UserInput::tap(*alone->startButton.lock()));
  EXPECT_EQ(window_->rootViewController(), alone);
}

}  // namespace
