/*
 * Checks that DeviceInput's taps, swipes, typing, shakes, moves and answers to alerts or composers
 * reach the sample screen only where a person could reach them, and that each refusal says why.
 * Each fixture test builds a fresh sample screen and drives it through DeviceInput's static calls.
 * It then reads back two things: the InputOutcome's done flag and message, and the sample's log of
 * what actually ran. Effects that come through the main loop are checked after advance(1). The
 * tests outside the fixture build their own window or use none at all.
 */
#include "platform/device/DeviceInput.h"

#include <gtest/gtest.h>

#include "platform/device/ScreenDump.h"
#include "platform/device/ScreenElements.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/CLLocationManager.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITabBarController.h"
#include "support/SampleScreen.h"

using namespace platform;

namespace {

// Records each composer result as an int and dismisses the composer itself, so one test can see
// both that the answer reached the delegate and that the composer left the screen.
class Delegate final : public MFMessageComposeViewControllerDelegate {
 public:
  std::vector<int> results;
  void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController& composer,
                                                       MessageComposeResult result) override {
    results.push_back(int(result));
    // AnswersTheMessageComposer expects presentedViewController() to be null after answering, and
    // this dismissal is what it observes.
    composer.dismissViewControllerAnimated(false);
  }
};

// Each test gets a new sample screen. log() is the search screen's record of the actions that ran,
// so an empty log shows that a refused input triggered nothing.
class DeviceInputTest : public testing::Test {
 protected:
  device_test::Sample sample_;
  std::vector<std::string>& log() { return sample_.search->log; }
};

TEST_F(DeviceInputTest, TapsWhatShowsTheTextAndRefusesWhatAPersonCouldNotTouch) {
  struct Case {
    const char* text;
    bool done;
    const char* message;
    const char* logged;  // "" when nothing ran
  };
  // The rows cover each way a tap lands or is refused: enabled, disabled and hidden buttons; text
  // shown nowhere; bar button items by title; table rows found by any part of their text; and a
  // label with interaction off. For example, "Calle Mayor 1" reaches row [0,0], whose text reads
  // "Asador Donostiarra | Calle Mayor 1".
  const Case cases[] = {
      {"Filtros", true, "tapped button \"Filtros\"", "Filtros"},
      {"Guardar", false, "tap refused: UIButton \"Guardar\" (disabled) is disabled", ""},
      {"Secreto", false, "tap on button \"Secreto\" refused: UIButton \"Secreto\" is hidden", ""},
      {"Nada", false, "tap refused: nothing on the screen shows \"Nada\"", ""},
      {"a", true, "tapped bar button \"a\"", "menu"},
      {"d", false, "tap on the bar button item d refused: the item is disabled", ""},
      {"Calle Mayor 1", true, "tapped row [0,0] \"Asador Donostiarra | Calle Mayor 1\"",
       "select [0,0]"},
      {"Azafrán", true, "tapped row [0,1] \"Azafrán\"", "select [0,1]"},
      {"T Llamar", false,
       "tap refused: UILabel \"T Llamar\" does not take user interaction (it has user "
       "interaction disabled)",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The log is cleared per case, so each row sees only what its own tap ran.
    log().clear();
    const InputOutcome outcome = DeviceInput::tap(c.text);
    EXPECT_EQ(outcome.done, c.done);
    EXPECT_EQ(outcome.message, c.message);
    // *c.logged tests the first character, so an empty logged string selects an empty expected
    // log.
    EXPECT_EQ(log(), *c.logged ? std::vector<std::string>{c.logged} : std::vector<std::string>{});
  }
}

TEST_F(DeviceInputTest, ASwitchFlipsWhenTapped) {
  // The point (20,130) lies on the sample's switch, which reads off after this single tap.
  const InputOutcome outcome = DeviceInput::tapAt({20, 130});
  EXPECT_TRUE(outcome) << outcome.message;
  EXPECT_FALSE(sample_.search->toggle->isOn());
}

TEST_F(DeviceInputTest, TapsAtAPointMeetTheDeepestViewThatTakesTouches) {
  EXPECT_TRUE(DeviceInput::tapAt({50, 100}));
  EXPECT_EQ(log(), (std::vector<std::string>{"Filtros"}));
  // The disabled button is met and refuses; the hidden one is passed over.
  EXPECT_EQ(DeviceInput::tapAt({150, 100}).message,
            "tap refused: UIButton \"Guardar\" (disabled) is disabled");
  // At (250,100) the hidden button is passed over and the tap fails. The log still holds only the
  // entry from the first tap, as the next line checks.
  EXPECT_FALSE(DeviceInput::tapAt({250, 100}));
  EXPECT_EQ(log().size(), 1u);
}

// tapRow takes section then row. Row [1,0] exists and its message quotes no text, while [1,1] is
// past the end of the table.
TEST_F(DeviceInputTest, RowsByPosition) {
  EXPECT_EQ(DeviceInput::tapRow(1, 0).message, "tapped row [1,0]");
  EXPECT_EQ(log(), (std::vector<std::string>{"select [1,0]"}));
  EXPECT_EQ(DeviceInput::tapRow(1, 1).message,
            "tap on row [1,1] refused: the table has no such row");
}

// With only the root screen on the navigation stack there is no back button. After a push, the
// back button carries the previous title "Buscar", and the top screen is checked after advance(1)
// lets the pop finish.
TEST_F(DeviceInputTest, BackPopsThePushedScreen) {
  EXPECT_EQ(DeviceInput::back().message, "back refused: no back button on the screen");
  auto card = std::make_shared<UIViewController>();
  card->setTitle("Lugar");
  sample_.nav->pushViewController(card, false);
  EXPECT_EQ(DeviceInput::back().message, "tapped back button \"Buscar\"");
  advance(1);
  EXPECT_EQ(sample_.nav->topViewController(), sample_.search);
}

TEST_F(DeviceInputTest, WhatAHiddenBarHoldsIsRefusedWithWhatBringsTheBarBack) {
  // The bar's menu button, as the screen walk sees it: why a person cannot see it.
  auto whyMenuIsNotSeen = [&] {
    // Walks the elements of the sample window and returns why the bar button titled "a" is not
    // visible. If no such element exists, the fallback text makes that plain in the failure
    // message.
    for (const ScreenElement& e : screenElements(*sample_.window)) {
      if (e.kind == ScreenElement::Kind::barButton && e.text == "a") return e.whyNotVisible;
    }
    return std::string("no menu button");
  };
  sample_.nav->setNavigationBarHidden(true);
  EXPECT_EQ(whyMenuIsNotSeen(), "the navigation bar is hidden");
  // A view of the screen that takes single taps (a picture that shows the bars) is named.
  auto picture = std::make_shared<UILabel>(CGRect::make(0, 300, 320, 100));
  picture->setText("Foto");
  picture->setUserInteractionEnabled(true);
  picture->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>());
  sample_.search->view()->addSubview(picture);
  EXPECT_EQ(whyMenuIsNotSeen(), "the navigation bar is hidden: tap Foto to show it");
}

TEST_F(DeviceInputTest, AnAlertOnTopCoversTheScreenUntilAnswered) {
  std::string chosen;
  auto alert = UIAlertController::alertControllerWithTitle("Borrar", "¿Seguro?",
                                                           UIAlertControllerStyle::alert);
  alert->addAction(UIAlertAction::actionWithTitle("Sí", UIAlertActionStyle::destructive,
                                                  [&](UIAlertAction&) { chosen = "Sí"; }));
  alert->addAction(UIAlertAction::actionWithTitle("No", UIAlertActionStyle::cancel,
                                                  [&](UIAlertAction&) { chosen = "No"; }));
  sample_.search->presentViewController(alert, false);

  // While the alert is presented, a tap on the screen beneath is refused with a message naming the
  // covering UIAlertController.
  const InputOutcome covered = DeviceInput::tap("Filtros");
  EXPECT_FALSE(covered);
  EXPECT_NE(covered.message.find("is covered by <UIAlertController"), std::string::npos)
      << covered.message;
  // An unknown action title is refused without removing the alert, since the following answer "No"
  // still finds it.
  EXPECT_EQ(DeviceInput::answerAlert("Quizá").message,
            "answer refused: the alert has no action \"Quizá\"");
  EXPECT_EQ(DeviceInput::answerAlert("No").message, "tapped alert action \"No\"");
  // The handler's effect is read only after advance(1) has let the main loop run.
  advance(1);
  EXPECT_EQ(chosen, "No");
  // Once answered, the alert is gone: a second answer is refused, and "Filtros" takes taps again.
  EXPECT_EQ(DeviceInput::answerAlert("No").message, "answer refused: no alert on the screen");
  EXPECT_TRUE(DeviceInput::tap("Filtros"));
}

TEST_F(DeviceInputTest, AnswersTheMessageComposer) {
  // Before any composer is presented there is nothing to answer. After presenting and answering
  // sent, the delegate receives the result as 1 and the composer is no longer presented.
  EXPECT_EQ(DeviceInput::answerComposer(MessageComposeResult::sent).message,
            "answer refused: no message composer on the screen");
  auto delegate = std::make_shared<Delegate>();
  auto composer = std::make_shared<MFMessageComposeViewController>();
  composer->setMessageComposeDelegate(delegate);
  sample_.nav->presentViewController(composer, false);
  EXPECT_EQ(DeviceInput::answerComposer(MessageComposeResult::sent).message, "message sent");
  EXPECT_EQ(delegate->results, (std::vector<int>{1}));
  EXPECT_EQ(sample_.nav->presentedViewController(), nullptr);
}

TEST_F(DeviceInputTest, SwipesReachTheRecognisersOfWhatShowsTheText) {
  auto& label = *sample_.search->styled;
  label.setUserInteractionEnabled(true);
  // A left-swipe recogniser on the styled label logs "swiped". A right swipe finds nothing that
  // takes it. A left swipe by text and one at point (20,80) both reach it, giving two log entries.
  auto swipe = std::make_shared<UISwipeGestureRecognizer>();
  swipe->setDirection(UISwipeGestureRecognizerDirection::left);
  swipe->addAction([&](UIGestureRecognizer&) { log().push_back("swiped"); });
  label.addGestureRecognizer(swipe);

  EXPECT_EQ(DeviceInput::swipe("T Llamar", UISwipeGestureRecognizerDirection::right).message,
            "swipe on label \"T Llamar\": nothing takes it");
  EXPECT_EQ(DeviceInput::swipe("T Llamar", UISwipeGestureRecognizerDirection::left).message,
            "swiped label \"T Llamar\"");
  EXPECT_TRUE(DeviceInput::swipeAt({20, 80}, UISwipeGestureRecognizerDirection::left));
  EXPECT_EQ(log(), (std::vector<std::string>{"swiped", "swiped"}));
}

TEST_F(DeviceInputTest, ShakeReachesTheWindow) {
  // The shake is recorded on the window's motions list.
  EXPECT_TRUE(DeviceInput::shake());
  EXPECT_EQ(sample_.window->motions, (std::vector<std::string>{"shake"}));
}

TEST_F(DeviceInputTest, TypesIntoTheFieldBeingEdited) {
  // type() needs a field that is already being edited. typeInto finds the field by the text it
  // shows and starts editing it, so the later type("dor") appends to "Asa" to make "Asador", and
  // the dump marks the field as editing.
  EXPECT_EQ(DeviceInput::type("Madrid").message, "typing refused: no text field is being edited");
  EXPECT_EQ(DeviceInput::typeInto("Buscar restaurante", "Asa").message,
            "typed \"Asa\" into text field \"Buscar restaurante\" (3 characters accepted)");
  EXPECT_TRUE(DeviceInput::type("dor"));
  EXPECT_EQ(sample_.search->field->text(), "Asador");
  EXPECT_NE(dumpScreen().find("field \"Asador\" editing"), std::string::npos) << dumpScreen();
  EXPECT_EQ(DeviceInput::pressReturn().message, "pressed return");
  // "Cocina" names no text field on the screen, so typing into it is refused.
  EXPECT_EQ(DeviceInput::typeInto("Cocina", "x").message,
            "typing refused: no text field on the screen shows \"Cocina\"");
}

TEST_F(DeviceInputTest, SegmentsByTitle) {
  // Tapping a segment's title selects index 1 and the sample logs "segment 1". "Ofertas" names no
  // segment, so that tap fails and the selection stays at 1.
  EXPECT_EQ(DeviceInput::tap("Descubre").message, "tapped segment \"Descubre\"");
  EXPECT_EQ(sample_.search->tabs->selectedSegmentIndex(), 1);
  EXPECT_EQ(log(), (std::vector<std::string>{"segment 1"}));
  EXPECT_FALSE(DeviceInput::tap("Ofertas"));
  EXPECT_EQ(sample_.search->tabs->selectedSegmentIndex(), 1);
}

TEST(DeviceInputTabsTest, TabsByTitle) {
  auto first = std::make_shared<UIViewController>();
  first->tabBarItem().setTitle("Lugares");
  auto second = std::make_shared<UIViewController>();
  second->tabBarItem().setTitle("Ofertas");
  auto tabs = std::make_shared<UITabBarController>();
  tabs->setViewControllers({first, second});
  auto window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  // The dump puts the selected tab in brackets: "Lugares" before the tap, which then moves
  // selectedIndex to 1.
  EXPECT_EQ(dumpScreen(),
            "window UITabBarController\n"
            "screen UITabBarController\n"
            "  screen UIViewController\n"
            "  tabs [\"Lugares\"] \"Ofertas\"\n");
  EXPECT_EQ(DeviceInput::tap("Ofertas").message, "tapped tab \"Ofertas\"");
  EXPECT_EQ(tabs->selectedIndex(), 1);
}

TEST(DeviceInputMoveTest, MovingChangesTheKnownPosition) {
  // The position is echoed with six decimals, and the same text comes back from CLLocationManager.
  // A latitude of 95 is refused.
  EXPECT_EQ(DeviceInput::moveTo(40.4168, -3.7038).message, "moved to 40.416800,-3.703800");
  ASSERT_TRUE(CLLocationManager::deviceLocation());
  EXPECT_EQ(CLLocationManager::deviceLocation()->toString(), "40.416800,-3.703800");
  EXPECT_FALSE(DeviceInput::moveTo(95, 0));
}

TEST(DeviceInputWithoutWindowTest, RefusesEverything) {
  // With no window, a lookup by text finds nothing, while a tap at a point is refused because no
  // window exists.
  EXPECT_EQ(DeviceInput::tap("x").message, "tap refused: nothing on the screen shows \"x\"");
  EXPECT_EQ(DeviceInput::tapAt({1, 1}).message, "tap refused: no window on the screen");
}

}  // namespace
