/*
 * Tests storyboards built from registered scene factories, keyed by storyboard name and
 * identifier. A factory creates the controller and can give it a view builder and named segues.
 * Factories receive their storyboard, so a segue can instantiate its destination from it when
 * performed. The flow under test: tapping a button connected to a segue calls the source's
 * prepareForSegue with the button as sender. That call configures the destination, and the
 * navigation controller then shows it.
 */
#include "platform/uikit/UIStoryboard.h"

#include <gtest/gtest.h>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "platform/uikit/UserInput.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

class Greeting : public UIViewController {
 public:
  // The view builder fills this outlet when the view loads, before viewDidLoad reads it.
  std::weak_ptr<UILabel> label;  // outlet
  std::string name = "nobody";
  int awoken = 0;
  void awakeFromNib() override { ++awoken; }
  // name is read at load time, so anything prepareForSegue sets before the view loads appears in
  // the label.
  void viewDidLoad() override { label.lock()->setText("hello " + name); }
};

class Home : public UIViewController {
 public:
  std::weak_ptr<UIButton> button;  // outlet
  std::vector<std::string> prepared;
  void prepareForSegue(UIStoryboardSegue& segue, const std::any& sender) override {
    // The sender must hold a shared_ptr<UIView>. Any other type makes std::any_cast throw
    // bad_any_cast.
    auto view = std::any_cast<std::shared_ptr<UIView>>(sender);
    prepared.push_back(segue.identifier() + " from " + view->debugDescription());
    if (auto greeting = segue.destinationAs<Greeting>()) greeting->name = "Ana";
  }
};

void registerSample() {
  registerStoryboardScene("Sample", "greeting", [](const std::shared_ptr<UIStoryboard>&) {
    auto controller = std::make_shared<Greeting>();
    controller->setViewBuilder([](UIViewController& c) {
      auto view = std::make_shared<UIView>(CGRect::make(0, 0, 320, 568));
      auto label = std::make_shared<UILabel>(CGRect::make(0, 100, 320, 40));
      label->setTag(1);
      view->addSubview(label);
      static_cast<Greeting&>(c).label = label;
      return view;
    });
    return controller;
  });
  registerStoryboardScene(
      "Sample", "home",
      [](const std::shared_ptr<UIStoryboard>& storyboard) {
        auto controller = std::make_shared<Home>();
        // A show segue whose destination is built from the captured storyboard each time the segue
        // runs.
        controller->addSegue(
            "show-greeting",
            {UIStoryboardSegueKind::show,
             [storyboard] {
               return storyboard->instantiateViewControllerWithIdentifier("greeting");
             },
             true, std::nullopt, std::nullopt, nullptr});
        controller->setViewBuilder([](UIViewController& c) {
          auto view = std::make_shared<UIView>(CGRect::make(0, 0, 320, 568));
          auto button = std::make_shared<UIButton>(CGRect::make(0, 100, 320, 44));
          button->setTitle("Greet", UIControlState::normal);
          view->addSubview(button);
          // Binds the button's tap to performing this segue from the controller, which is how
          // UserInput::tap below starts it.
          connectSegue(*button, c, "show-greeting");
          static_cast<Home&>(c).button = button;
          return view;
        });
        // The scene gives a navigation controller wrapping Home, and the trailing true marks it as
        // the storyboard's initial scene.
        auto nav = std::make_shared<UINavigationController>(controller);
        return nav;
      },
      true);
}

TEST(UIStoryboardTest, UnknownStoryboardsAndIdentifiersGiveNothingAndOneConsoleLine) {
  registerSample();
  LogCapture console;
  EXPECT_EQ(UIStoryboard::storyboardWithName("Missing"), nullptr);
  auto storyboard = UIStoryboard::storyboardWithName("Sample");
  ASSERT_NE(storyboard, nullptr);
  EXPECT_EQ(storyboard->instantiateViewControllerWithIdentifier("nope"), nullptr);
  EXPECT_EQ(storyboard->instantiate<UINavigationController>("greeting"), nullptr)
      << "a scene of another class gives nothing through the typed form";
  // Exactly two lines are expected, so the typed lookup that fails on a class mismatch logs
  // nothing.
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{
                "Could not find a storyboard named 'Missing' in bundle",
                "Storyboard (Sample) doesn't contain a view controller with identifier 'nope'"}));
}

TEST(UIStoryboardTest, InstantiatedControllersKnowTheirStoryboardAndAwakeOnce) {
  registerSample();
  auto storyboard = UIStoryboard::storyboardWithName("Sample");
  auto greeting = storyboard->instantiate<Greeting>("greeting");
  ASSERT_NE(greeting, nullptr);
  EXPECT_EQ(greeting->storyboard(), storyboard);
  // awakeFromNib ran once when the controller was instantiated. The view stays unloaded until
  // view() is first called.
  EXPECT_EQ(greeting->awoken, 1);
  EXPECT_FALSE(greeting->isViewLoaded());
  // Before any segue, name keeps its default, so the label reads hello nobody.
  EXPECT_EQ(greeting->view()->viewWithTagAs<UILabel>(1)->text(), "hello nobody");
}

TEST(UIStoryboardTest, AButtonSeguePreparesAndPushesTheDestination) {
  registerSample();
  auto nav = std::dynamic_pointer_cast<UINavigationController>(
      UIStoryboard::storyboardWithName("Sample")->instantiateInitialViewController());
  ASSERT_NE(nav, nullptr);
  auto window = testing_support::showInWindow(nav);
  auto home = std::static_pointer_cast<Home>(nav->topViewController());
  // The tap runs prepareForSegue and then a show push. name is set before Greeting loads its view,
  // so its label reads hello Ana.
  UserInput::tap(*home->button.lock());
  EXPECT_EQ(home->prepared, std::vector<std::string>{"show-greeting from UIButton \"Greet\""});
  auto greeting = std::dynamic_pointer_cast<Greeting>(nav->topViewController());
  ASSERT_NE(greeting, nullptr);
  EXPECT_EQ(greeting->label.lock()->text(), "hello Ana");
}

TEST(UIStoryboardTest, AnUnknownSegueRaises) {
  registerSample();
  auto home = std::make_shared<Home>();
  LogCapture console;
  try {
    // A Home made directly has no segues added, so any identifier raises with this reason.
    home->performSegueWithIdentifier("nope", {});
    FAIL();
  } catch (const NSException& e) {
    EXPECT_EQ(e.reason(), "Receiver (<Home>) has no segue with identifier 'nope'");
  }
}

TEST(UIStoryboardTest, TheResetEmptiesTheRegistry) {
  registerSample();
  EXPECT_TRUE(isStoryboardSceneRegistered("Sample", "home"));
  // The reset removes every registered scene, which is why each test calls registerSample first.
  resetForTests();
  EXPECT_FALSE(isStoryboardSceneRegistered("Sample", "home"));
}

}  // namespace
}  // namespace platform
