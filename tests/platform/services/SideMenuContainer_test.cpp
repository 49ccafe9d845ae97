#include "platform/services/SideMenuContainer.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UIWindow.h"

namespace platform {
namespace {

// A controller that records its view loading and appearance.
class Recorder : public UIViewController {
 public:
  explicit Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(name) {}
  void viewDidLoad() override { log_.push_back(name_ + " load"); }
  void viewWillAppear(bool) override { log_.push_back(name_ + " will appear"); }
  void viewDidAppear(bool) override { log_.push_back(name_ + " did appear"); }

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

struct Fixture {
  std::vector<std::string> log;
  std::shared_ptr<Recorder> content = std::make_shared<Recorder>(log, "content");
  std::shared_ptr<Recorder> menu = std::make_shared<Recorder>(log, "menu");
  std::shared_ptr<SideMenuContainer> container = std::make_shared<SideMenuContainer>(content, menu);
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRect::make(0, 0, 320, 568));

  Fixture() {
    window->setRootViewController(container);
    window->makeKeyAndVisible();
    runUntilIdle();
  }
};

TEST(SideMenuContainer, HoldsBothControllersAndLoadsTheMenuOnlyWhenShown) {
  Fixture f;
  EXPECT_EQ(f.container->contentViewController(), f.content);
  EXPECT_EQ(f.container->menuViewController(), f.menu);
  EXPECT_EQ(f.content->parentViewController(), f.container.get());
  EXPECT_EQ(f.menu->parentViewController(), f.container.get());
  EXPECT_FALSE(f.menu->isViewLoaded());
  EXPECT_EQ(f.log, (std::vector<std::string>{"content load", "content will appear",
                                             "content did appear"}));

  f.log.clear();
  f.container->presentMenuViewController(false);
  EXPECT_TRUE(f.container->isMenuVisible());
  EXPECT_EQ(f.log, (std::vector<std::string>{"menu load", "menu will appear", "menu did appear"}));
  EXPECT_EQ(f.content->view()->frame().origin.x, SideMenuContainer::kMenuOffset);
}

TEST(SideMenuContainer, AnimatedMovesAreRecordedAndHistoryKept) {
  Fixture f;
  clearRecordedAnimations();
  f.container->presentMenuViewController(true);
  f.container->hideMenuViewController(true);
  f.container->hideMenuViewController(false);
  EXPECT_FALSE(f.container->isMenuVisible());
  EXPECT_EQ(f.container->menuHistory(),
            (std::vector<std::string>{"show animated", "hide animated", "hide"}));
  auto animations = recordedAnimations();
  ASSERT_EQ(animations.size(), 2u);
  EXPECT_EQ(animations[0].duration, SideMenuContainer::kAnimationDuration);
  EXPECT_EQ(f.content->view()->frame().origin.x, 0);
  advance(1);
}

TEST(SideMenuContainer, HidingBeforeTheViewLoadsIsHarmless) {
  std::vector<std::string> log;
  auto container = std::make_shared<SideMenuContainer>(std::make_shared<Recorder>(log, "c"),
                                                       std::make_shared<Recorder>(log, "m"));
  container->hideMenuViewController(true);
  EXPECT_FALSE(container->isViewLoaded());
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace platform
