// Shakes: the window's hook, the shake record, the warning and the fortunes overlay.
#include "app/ZarbutoWindow.h"

#include <gtest/gtest.h>

#include "app/FortunesViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Random.h"
#include "platform/services/SideMenuContainer.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UserInput.h"
#include "support/AppShellFixture.h"
#include "ui/DimmingTransitioningDelegate.h"

namespace {

using platform::UserInput;

class ShakeTest : public test::AppShellTest {
 protected:
  // Launches into the main interface with fortunes A, B, C in English (in that order).
  std::shared_ptr<AppDelegate> launchMain() {
    writeGuide(test::smallGuide());
    auto delegate = launch();
    delegate->fortunes().setTable({{"en", {"A", "B", "C"}}});
    settle();
    return delegate;
  }

  // Shakes once and answers the overlay's text ("-" when nothing is shown); then closes it.
  std::string shakeAndRead(AppDelegate& delegate) {
    auto overlay = delegate.fortunesViewController();
    UserInput::shake();
    settle();
    if (!overlay->isVisible()) return "-";
    std::string text = overlay->labelView.lock()->text();
    overlay->closeButtonTouched();
    settle();
    return text;
  }
};

TEST_F(ShakeTest, FortunesRotateThroughTheLanguageList) {
  auto delegate = launchMain();
  std::string seen;
  for (int i = 0; i < 4; ++i) {
    seen += shakeAndRead(*delegate);
    platform::advance(10);  // slow shakes never warn
  }
  EXPECT_EQ(seen, "ABCA");
  auto overlay = delegate->fortunesViewController();
  EXPECT_EQ(overlay->modalPresentationStyle(), platform::UIModalPresentationStyle::custom);
  EXPECT_EQ(overlay->transitioningDelegate(), delegate->fortuneTransitioningDelegate());
  EXPECT_EQ(
      delegate->fortuneTransitioningDelegate()->dimmingColor().toString(),
      platform::UIColor::colorWithRed(127 / 255.0, 22 / 255.0, 22 / 255.0, 221 / 255.0).toString());
  EXPECT_EQ(overlay->frameView.lock()->layer().cornerRadius(), 10);
}

TEST_F(ShakeTest, SevenShakesWithinThirtySecondsShowTheWarning) {
  struct Case {
    std::string name;
    double gap;
    std::string texts;
  } cases[] = {
      {"4 s apart", 4, "ABCABC!A"},
      {"5 s apart (spread exactly 30 s)", 5, "ABCABCAB"},
  };
  for (const Case& c : cases) {
    startOver();
    auto delegate = launchMain();
    services().model = "iPod";
    std::string texts;
    for (int i = 0; i < 8; ++i) {
      const std::string text = shakeAndRead(*delegate);
      texts += text.rfind("Careful with your iPod!", 0) == 0 ? "!" : text;
      platform::advance(c.gap - 4);  // shakeAndRead already moved the clock by 4 s
    }
    EXPECT_EQ(texts, c.texts) << c.name;
  }
}

TEST_F(ShakeTest, ShakesWhileTheOverlayShowsCountButShowNothing) {
  auto delegate = launchMain();
  UserInput::shake();
  settle();
  auto overlay = delegate->fortunesViewController();
  ASSERT_TRUE(overlay->isVisible());
  UserInput::shake();
  settle();
  EXPECT_EQ(overlay->labelView.lock()->text(), "A");
  EXPECT_EQ(delegate->last_shakes_timestamps().timestamps().size(), 2u);
}

TEST_F(ShakeTest, NoOverlayBeforeTheMainInterfaceButShakesAreRecorded) {
  auto delegate = launch();  // walkthrough: no guide
  UserInput::shake();
  settle();
  EXPECT_FALSE(delegate->fortunesViewController());
  EXPECT_EQ(delegate->last_shakes_timestamps().timestamps().size(), 1u);
  EXPECT_FALSE(delegate->window()->rootViewController()->presentedViewController());
}

TEST_F(ShakeTest, ShakeTimesCountFromTheReferenceDate) {
  auto delegate = launch();
  UserInput::shake();
  EXPECT_DOUBLE_EQ(delegate->last_shakes_timestamps().timestamps().at(0),
                   platform::now() - AppDelegate::kReferenceDateOffset);
}

TEST_F(ShakeTest, TheOverlayGoesOnThePresentedControllerOrANavigationStacksTop) {
  auto delegate = launchMain();
  // Over the main interface, a presented sheet takes the overlay.
  auto sheet = std::make_shared<platform::UIViewController>();
  delegate->drawer()->presentViewController(sheet, false);
  settle();
  UserInput::shake();
  settle();
  EXPECT_EQ(sheet->presentedViewController(), delegate->fortunesViewController());
  sheet->dismissViewControllerAnimated(false);
  delegate->drawer()->dismissViewControllerAnimated(false);
  settle();

  // A navigation controller at the root whose top controller shows a sheet: the overlay is
  // presented on the top controller, not on the sheet, so the platform refuses it (its stack
  // already presents) and nothing shows.
  auto top = std::make_shared<platform::UIViewController>();
  auto nav = std::make_shared<platform::UINavigationController>(top);
  delegate->changeRootVC(nav);
  settle();
  auto covering = std::make_shared<platform::UIViewController>();
  top->presentViewController(covering, false);
  settle();
  platform::LogCapture log;
  UserInput::shake();
  settle();
  EXPECT_EQ(covering->presentedViewController(), nullptr);
  EXPECT_FALSE(delegate->fortunesViewController()->isVisible());
  EXPECT_NE(log.text().find("which is already presenting"), std::string::npos) << log.text();
}

TEST_F(ShakeTest, NoListForTheLanguageKeepsThePreviousText) {
  auto delegate = launchMain();
  platform::Localization::shared().setCurrentLanguage("es");
  delegate->fortunes().setTable({{"en", {"A"}}});
  EXPECT_EQ(shakeAndRead(*delegate), "");
  delegate->fortunes().setTable({{"es", {}}});
  EXPECT_EQ(shakeAndRead(*delegate), "");
  delegate->fortunes().setTable({{"es", {"X"}}});
  EXPECT_EQ(shakeAndRead(*delegate), "X");
  delegate->fortunes().setTable({});
  EXPECT_EQ(shakeAndRead(*delegate), "X");
}

}  // namespace
