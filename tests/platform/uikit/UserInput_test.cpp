/*
 * Drives simulated taps, switch flips, tap and swipe recognisers, shakes, rotation and bar-item
 * taps through UserInput. The scene is a visible 320 by 568 window holding a 320 by 200 view.
 * Target receives the target-action and gesture callbacks and records them as strings, so each
 * test compares its log with the expected sequence. Input that cannot reach its view raises
 * InputRefused, whose message names the blocking view and the reason. UIApplication and UIScreen
 * are reached through shared accessors, so delegates and orientation set in one test are set on
 * those shared objects.
 */
#include "platform/uikit/UserInput.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIWindow.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

class Target {
 public:
  std::vector<std::string> log;
  // debugDescription names the control with its title, as in UIButton "OK", and that is what the
  // log records.
  void tapped(UIControl& sender) { log.push_back("tapped " + sender.debugDescription()); }
  void changed(UISwitch& sender) {
    log.push_back(std::string("switch ") + (sender.isOn() ? "on" : "off"));
  }
  void single(UIGestureRecognizer&) { log.push_back("single"); }
  void twice(UIGestureRecognizer&) { log.push_back("double"); }
};

class UserInputTest : public ::testing::Test {
 protected:
  UserInputTest() {
    // The window is made visible first so every view added afterwards is in an on-screen window.
    window_->makeKeyAndVisible();
    window_->addSubview(view_);
  }
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(CGRect::make(0, 0, 320, 568));
  std::shared_ptr<UIView> view_ = std::make_shared<UIView>(CGRect::make(0, 0, 320, 200));
  Target target_;
};

TEST_F(UserInputTest, TapsOnHiddenDisabledOrOffWindowControlsAreRefusedWithAReason) {
  auto button = std::make_shared<UIButton>(CGRect::make(0, 0, 100, 44));
  button->setTitle("OK", UIControlState::normal);
  button->addTarget(&target_, &Target::tapped, UIControlEvents::touchUpInside);
  button->addTarget(&target_, &Target::tapped, UIControlEvents::touchUpInside);  // no effect
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* reason;
  };
  // The cases run in order, and each arrange undoes the previous case's blocker before adding its
  // own. Reordering them changes which reason is expected.
  const std::vector<Case> cases = {
      {"off window", [&] { button->removeFromSuperview(); },
       "tap refused: UIButton \"OK\" is not in a window"},
      {"hidden ancestor",
       [&] {
         view_->addSubview(button);
         view_->setHidden(true);
       },
       "tap refused: UIButton \"OK\" is hidden (its ancestor UIView is hidden)"},
      {"transparent",
       [&] {
         view_->setHidden(false);
         button->setAlpha(0);
       },
       "tap refused: UIButton \"OK\" is transparent (it has alpha 0)"},
      {"disabled",
       [&] {
         button->setAlpha(1);
         button->setEnabled(false);
       },
       "tap refused: UIButton \"OK\" (disabled) is disabled"},
      {"no interaction",
       [&] {
         button->setEnabled(true);
         view_->setUserInteractionEnabled(false);
       },
       "tap refused: UIButton \"OK\" does not take user interaction (UIView has user interaction "
       "disabled)"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // The tap must throw; reaching ADD_FAILURE means it was accepted.
    try {
      UserInput::tap(*button);
      ADD_FAILURE() << "not refused";
    } catch (const InputRefused& e) {
      EXPECT_EQ(std::string(e.what()), c.reason);
    }
  }
  // With every blocker removed the tap succeeds, and the target that was added twice is called
  // once.
  view_->setUserInteractionEnabled(true);
  EXPECT_TRUE(UserInput::tap(*button));
  EXPECT_EQ(target_.log, std::vector<std::string>{"tapped UIButton \"OK\""});
}

TEST_F(UserInputTest, ASwitchFlipsAndSendsValueChanged) {
  auto toggle = std::make_shared<UISwitch>();
  view_->addSubview(toggle);
  toggle->addTarget(&target_, &Target::changed, UIControlEvents::valueChanged);
  // Setting the value in code sends nothing. Each tap flips it and sends valueChanged, off then
  // on.
  toggle->setOn(true);
  EXPECT_TRUE(target_.log.empty()) << "setting the value sends nothing";
  UserInput::tap(*toggle);
  UserInput::tap(*toggle);
  EXPECT_EQ(target_.log, (std::vector<std::string>{"switch off", "switch on"}));
}

TEST_F(UserInputTest, ASingleTapWaitsForTheDoubleTapItRequiresToFail) {
  auto single = std::make_shared<UITapGestureRecognizer>(&target_, &Target::single);
  auto twice = std::make_shared<UITapGestureRecognizer>(&target_, &Target::twice);
  twice->setNumberOfTapsRequired(2);
  // single waits on twice. One tap makes the double-tap recogniser fail, which releases single. A
  // double tap is claimed by twice alone, so each gesture logs once.
  single->requireGestureRecognizerToFail(twice);
  view_->addGestureRecognizer(single);
  view_->addGestureRecognizer(twice);
  UserInput::tap(*view_);
  UserInput::doubleTap(*view_);
  EXPECT_EQ(target_.log, (std::vector<std::string>{"single", "double"}));
}

TEST_F(UserInputTest, GesturesReportWhereTheyTouch) {
  auto twice = std::make_shared<UITapGestureRecognizer>();
  twice->setNumberOfTapsRequired(2);
  std::vector<CGPoint> seen;
  twice->addAction([&](UIGestureRecognizer& g) {
    seen.push_back(g.locationInView(view_.get()));
    seen.push_back(g.locationInView(nullptr));
  });
  auto inner = std::make_shared<UIView>(CGRect::make(20, 50, 100, 100));
  view_->addSubview(inner);
  view_->addGestureRecognizer(twice);
  // inner sits at (20, 50) in view_, so (30, 40) in inner is (50, 90) in view_, and since view_
  // sits at the window's origin the window point matches. Without a point the tap lands at inner's
  // centre (50, 50), giving (70, 100).
  UserInput::doubleTap(*inner, CGPoint{30, 40});
  UserInput::doubleTap(*inner);
  EXPECT_EQ(seen, (std::vector<CGPoint>{{50, 90}, {50, 90}, {70, 100}, {70, 100}}));
}

TEST_F(UserInputTest, SwipesReachOnlyRecognisersOfTheirDirection) {
  auto swipe = std::make_shared<UISwipeGestureRecognizer>(&target_, &Target::single);
  swipe->setDirection(UISwipeGestureRecognizerDirection::left |
                      UISwipeGestureRecognizerDirection::down);
  view_->addGestureRecognizer(swipe);
  // The mask holds left and down. A right swipe reaches no recogniser and returns false, a down
  // swipe fires once, and the recogniser returns to possible afterwards.
  EXPECT_FALSE(UserInput::swipe(*view_, UISwipeGestureRecognizerDirection::right));
  EXPECT_TRUE(UserInput::swipe(*view_, UISwipeGestureRecognizerDirection::down));
  EXPECT_EQ(target_.log.size(), 1u);
  EXPECT_EQ(swipe->state(), UIGestureRecognizerState::possible);
}

// A window that reports shakes, as the app's window does.
class ShakeWindow : public UIWindow {
 public:
  using UIWindow::UIWindow;
  int shakes = 0;
  bool canBecomeFirstResponder() const override { return true; }
  void motionBegan(UIEventSubtype motion, const UIEvent& event) override {
    // Calling the base first lets the motion continue along the responder chain, which is how the
    // application delegate hears the same shake.
    UIWindow::motionBegan(motion, event);
    if (motion == UIEventSubtype::motionShake) ++shakes;
  }
};

// A responder as well as the application delegate, so it can sit at the end of the chain and count
// motions.
class Delegate : public UIResponder, public UIApplicationDelegate {
 public:
  int heard = 0;
  void motionBegan(UIEventSubtype, const UIEvent&) override { ++heard; }
};

TEST_F(UserInputTest, AShakeTravelsFromTheKeyWindowAlongTheResponderChain) {
  auto delegate = std::make_shared<Delegate>();
  UIApplication::sharedApplication().setDelegate(delegate);
  auto window = std::make_shared<ShakeWindow>(CGRect::make(0, 0, 320, 568));
  window->makeKeyAndVisible();
  // The shake goes to the key window and reaches the delegate through the chain, once each.
  UserInput::shake();
  EXPECT_EQ(window->shakes, 1);
  EXPECT_EQ(delegate->heard, 1);
}

TEST_F(UserInputTest, RotationFollowsTheOrientationsTheDelegateAllows) {
  // allow switches the mask between portrait only and all orientations but upside down.
  struct Rotating : UIApplicationDelegate {
    bool allow = false;
    UIInterfaceOrientationMask supportedInterfaceOrientationsForWindow(UIApplication&,
                                                                       UIWindow*) override {
      return allow ? UIInterfaceOrientationMask::allButUpsideDown
                   : UIInterfaceOrientationMask::portrait;
    }
  };
  auto delegate = std::make_shared<Rotating>();
  auto& app = UIApplication::sharedApplication();
  app.setDelegate(delegate);
  // The delegate allows portrait only, so the interface stays portrait. Once it allows landscape,
  // a rotation attempt applies the landscapeLeft the device was turned to, and one attempt is
  // counted.
  UserInput::rotate(UIInterfaceOrientation::landscapeLeft);
  EXPECT_EQ(app.interfaceOrientation(), UIInterfaceOrientation::portrait);
  delegate->allow = true;
  UIViewController::attemptRotationToDeviceOrientation();
  EXPECT_EQ(app.interfaceOrientation(), UIInterfaceOrientation::landscapeLeft);
  EXPECT_EQ(app.rotationAttemptCount(), 1);
}

// A controller that logs the sizes it is told of, with the size its view had then.
class SizeWatcher : public UIViewController {
 public:
  SizeWatcher(std::string name, std::vector<std::string>& log)
      : name_(std::move(name)), log_(log) {}
  void viewWillTransitionToSize(CGSize size, UIViewControllerTransitionCoordinator* c) override {
    UIViewController::viewWillTransitionToSize(size, c);
    // The size comes from the view's bounds at call time, so the log shows whether controllers are
    // told before their views are resized.
    log_.push_back(name_ + " " + size.toString() + " from " + view()->bounds().size.toString());
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST_F(UserInputTest, TurningTheInterfaceResizesTheScreenAndTellsTheControllersFirst) {
  std::vector<std::string> log;
  auto root = std::make_shared<SizeWatcher>("root", log);
  auto child = std::make_shared<SizeWatcher>("child", log);
  root->addChildViewController(child);
  root->view()->addSubview(child->view());
  window_->setRootViewController(root);
  auto sheet = std::make_shared<SizeWatcher>("sheet", log);
  root->presentViewController(sheet, false);
  // Turning to landscape swaps the screen to 568 by 320. The child, its parent and the presented
  // sheet are told in that order, each while still 320 by 568, and only then are the screen,
  // window and views resized.
  UserInput::rotate(UIInterfaceOrientation::landscapeRight);
  EXPECT_EQ(log, (std::vector<std::string>{"child (568, 320) from (320, 568)",
                                           "root (568, 320) from (320, 568)",
                                           "sheet (568, 320) from (320, 568)"}));
  EXPECT_EQ(UIScreen::mainScreen().bounds(), CGRect::make(0, 0, 568, 320));
  EXPECT_EQ(window_->bounds(), CGRect::make(0, 0, 568, 320));
  EXPECT_EQ(root->view()->bounds().size, (CGSize{568, 320}));
  EXPECT_EQ(sheet->view()->bounds().size, (CGSize{568, 320}));
  log.clear();
  // From landscapeRight to landscapeLeft the size stays 568 by 320, so no controller is told.
  // Going back to portrait tells all three again.
  UserInput::rotate(UIInterfaceOrientation::landscapeLeft);
  EXPECT_TRUE(log.empty()) << "still landscape: nothing changes size";
  UserInput::rotate(UIInterfaceOrientation::portrait);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_EQ(window_->bounds(), CGRect::make(0, 0, 320, 568));
}

TEST_F(UserInputTest, ABarItemsOwnViewTakesTheTapThroughTheBar) {
  auto screen = std::make_shared<UIViewController>();
  auto nav = std::make_shared<UINavigationController>(screen);
  auto shown = testing_support::showInWindow(nav);
  auto button = std::make_shared<UIButton>(CGRect::make(0, 0, 30, 30));
  button->setTitle("w", UIControlState::normal);
  button->addTarget(&target_, &Target::tapped, UIControlEvents::touchUpInside);
  auto spinner = std::make_shared<UIActivityIndicatorView>();
  spinner->addGestureRecognizer(
      std::make_shared<UITapGestureRecognizer>(&target_, &Target::single));
  auto buttonItem = std::make_shared<UIBarButtonItem>(button);
  auto spinnerItem = std::make_shared<UIBarButtonItem>(spinner);
  screen->navigationItem().setRightBarButtonItems({buttonItem, spinnerItem});
  // Each item's own view takes the tap through the bar: the button's target action and the
  // spinner's tap recogniser each log once.
  UserInput::tapBarButtonItem(*screen, *buttonItem);
  spinner->startAnimating();
  UserInput::tapBarButtonItem(*screen, *spinnerItem);
  EXPECT_EQ(target_.log, (std::vector<std::string>{"tapped UIButton \"w\"", "single"}));
  // A stopped spinner hides itself: no finger reaches it.
  spinner->stopAnimating();
  EXPECT_THROW(UserInput::tapBarButtonItem(*screen, *spinnerItem), InputRefused);
}

}  // namespace
}  // namespace platform
