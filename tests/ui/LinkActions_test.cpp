/*
 * Tests handleLinkAction, which turns a campaign's type and value into one action. For "email",
 * "url" and "call" it opens a mailto, web or tel link through the shared application, or writes
 * one console line naming the type, the campaign and the value when no link can be made. Any other
 * type, including a differently cased one, does nothing. For "tip" it presents the fortune overlay
 * from the parent of the given controller. perform wraps one call and returns only what that call
 * opened and logged, and TipTest supplies the parent, child and window that a tip needs.
 */
#include "ui/LinkActions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIStoryboard.h"
#include "support/UIKitTesting.h"
#include "ui/DimmingPresentationController.h"
#include "ui/FortuneOverlay.h"

using platform::UIApplication;
using platform::UIColor;
using platform::UIModalPresentationStyle;
using platform::UIViewController;

namespace {

// The overlay scene as the app's storyboard provides it.
class Overlay final : public UIViewController, public FortuneOverlay {
 public:
  // visible_ follows the appearance callbacks, so isVisible turns true only once a presentation
  // makes the overlay appear and false again after it disappears.
  const std::string& fortune() const override { return fortune_; }
  void setFortune(std::string fortune) override { fortune_ = std::move(fortune); }
  bool isVisible() const override { return visible_; }
  void viewWillAppear(bool) override { visible_ = true; }
  void viewDidDisappear(bool) override { visible_ = false; }

 private:
  std::string fortune_;
  bool visible_ = false;
};

// Makes the fortunes scene build an Overlay, so the code under test finds a FortuneOverlay to
// fill; NothingShowsWithoutTheOverlayScene re-registers it with a plain controller.
void registerOverlay() {
  platform::registerStoryboardScene(kFortunesStoryboard, kFortunesViewControllerIdentifier,
                                    [](const auto&) { return std::make_shared<Overlay>(); });
}

// The first field, 7, is the campaign number that every expected console line quotes.
Ad ad(std::string type, std::string value) {
  return Ad{7, std::move(type), 3, std::move(value)};
}

struct Outcome {
  std::vector<std::string> opened;
  std::string console;
};

Outcome perform(const Ad& campaign, UIViewController* controller = nullptr) {
  platform::LogCapture console;
  // Links are counted before the call and only the ones added after it are kept, so links opened
  // by earlier cases never leak in: with 2 already opened and 1 new, the slice holds just that
  // one.
  const size_t before = UIApplication::sharedApplication().openedURLs().size();
  handleLinkAction(campaign, controller);
  const auto& all = UIApplication::sharedApplication().openedURLs();
  return {std::vector<std::string>(all.begin() + long(before), all.end()), console.text()};
}

// The language picks the mailto subject's wording. Email values are trimmed, and '&' and '#' are
// percent-encoded. A call keeps its digits and a leading plus, so "9+1" dials "91". A value that
// yields no link is logged, not opened, and an unknown or upper-case type is silent.
TEST(LinkActionsTest, OpensWellFormedLinksForEachKind) {
  struct Case {
    const char* language;
    Ad campaign;
    const char* opened;  // "" when nothing opens
    const char* console;
  };
  const Case cases[] = {
      {"en", ad("email", "info@zarbuto.es"),
       "mailto:info@zarbuto.es?subject=Information%20from%20Zarbuto", ""},
      {"es", ad("email", "info@zarbuto.es"),
       "mailto:info@zarbuto.es?subject=Informaci%C3%B3n%20desde%20Zarbuto", ""},
      {"en", ad("email", " ventas&co@zarbuto.es#x "),
       "mailto:ventas%26co@zarbuto.es%23x?subject=Information%20from%20Zarbuto", ""},
      {"en", ad("email", "  "), "", "Cannot open the \"email\" link of campaign 7: \"  \""},
      {"en", ad("url", "https://zarbuto.es/promo?id=3"), "https://zarbuto.es/promo?id=3", ""},
      {"en", ad("url", "see our web"), "",
       "Cannot open the \"url\" link of campaign 7: \"see our web\""},
      {"en", ad("url", ""), "", "Cannot open the \"url\" link of campaign 7: \"\""},
      {"en", ad("call", "91 123 45 67"), "tel:911234567", ""},
      {"en", ad("call", "+34 (91) 123-45-67"), "tel:+34911234567", ""},
      {"en", ad("call", "*123#"), "tel:*123%23", ""},
      {"en", ad("call", "9+1"), "tel:91", ""},
      {"en", ad("call", "+ *"), "", "Cannot open the \"call\" link of campaign 7: \"+ *\""},
      {"en", ad("call", "ask for Ana"), "",
       "Cannot open the \"call\" link of campaign 7: \"ask for Ana\""},
      {"en", ad("EMAIL", "info@zarbuto.es"), "", ""},
      {"en", ad("banner", "x"), "", ""},
      {"en", ad("tip", "Eat well"), "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.campaign.type + " " + c.campaign.value);
    platform::Localization::shared().setCurrentLanguage(c.language);
    const Outcome out = perform(c.campaign);
    // An empty expected link becomes an empty vector, so the check also fails if anything at all
    // opened.
    EXPECT_EQ(out.opened,
              *c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{});
    EXPECT_EQ(out.console, c.console);
  }
}

// Only the first leading plus survives ("++34" gives "+34"), letters and brackets go, '#' becomes
// %23, and empty input stays empty.
TEST(LinkActionsTest, DialableNumberKeepsDigitsStarHashAndALeadingPlus) {
  EXPECT_EQ(dialableNumber("+34 91-123 45 67"), "+34911234567");
  EXPECT_EQ(dialableNumber("++34"), "+34");
  EXPECT_EQ(dialableNumber("tel. 900 (ext 12)"), "90012");
  EXPECT_EQ(dialableNumber("#31#"), "%2331%23");
  EXPECT_EQ(dialableNumber(""), "");
}

// Builds a parent with a properly contained child and shows the parent in a window, since a tip
// presents from the caller's parent, which must be on screen.
class TipTest : public testing::Test {
 protected:
  void SetUp() override {
    registerOverlay();
    parent_ = std::make_shared<UIViewController>();
    child_ = std::make_shared<UIViewController>();
    parent_->addChildViewController(child_);
    parent_->view()->addSubview(child_->view());
    child_->didMoveToParentViewController(parent_.get());
    window_ = testing_support::showInWindow(parent_);
  }

  // Null both when nothing is presented and when what is presented is not an Overlay.
  std::shared_ptr<Overlay> overlay() const {
    return std::dynamic_pointer_cast<Overlay>(parent_->presentedViewController());
  }

  std::shared_ptr<UIViewController> parent_;
  std::shared_ptr<UIViewController> child_;
  std::shared_ptr<platform::UIWindow> window_;
};

TEST_F(TipTest, ShowsTheTextInTheOverlayFromTheParentOverADarkRedDimming) {
  const Outcome out = perform(ad("tip", "Today is your lucky day"), child_.get());
  EXPECT_TRUE(out.opened.empty());
  auto shown = overlay();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->fortune(), "Today is your lucky day");
  EXPECT_EQ(shown->modalPresentationStyle(), UIModalPresentationStyle::custom);
  // The presentation is animated, so it is still under way right after the call; advancing the
  // clock by one second lets it finish and the overlay appear.
  EXPECT_TRUE(shown->isBeingPresented());  // animated
  auto* pc = dynamic_cast<DimmingPresentationController*>(shown->presentationController());
  ASSERT_NE(pc, nullptr);
  EXPECT_EQ(pc->dimmingColor(),
            UIColor::colorWithRed(127 / 255.0, 22 / 255.0, 22 / 255.0, 221 / 255.0));
  // The presented view fills the whole window, not just the child's area.
  EXPECT_EQ(pc->frameOfPresentedViewInContainerView(), window_->bounds());
  platform::advance(1);
  EXPECT_TRUE(shown->isVisible());
  // The delegate was held only for the call; the presentation keeps going without it.
  EXPECT_EQ(shown->transitioningDelegate(), nullptr);
}

// Neither a missing controller nor parent_, which has no parent of its own, leads to a
// presentation.
TEST_F(TipTest, NeedsAControllerWithAParent) {
  perform(ad("tip", "x"), nullptr);
  perform(ad("tip", "x"), parent_.get());
  EXPECT_EQ(parent_->presentedViewController(), nullptr);
}

// The scene now yields a controller that is not a FortuneOverlay, so there is nothing to put the
// text into and nothing is shown.
TEST_F(TipTest, NothingShowsWithoutTheOverlayScene) {
  platform::registerStoryboardScene(
      kFortunesStoryboard, kFortunesViewControllerIdentifier,
      [](const auto&) { return std::make_shared<UIViewController>(); });
  perform(ad("tip", "x"), child_.get());
  EXPECT_EQ(parent_->presentedViewController(), nullptr);
}

// presentFortunes takes the presenter directly, so parent_ works here even though handleLinkAction
// refuses it.
TEST_F(TipTest, PresentFortunesWithoutAControllerDoesNothing) {
  presentFortunes(nullptr, "x");
  EXPECT_EQ(parent_->presentedViewController(), nullptr);
  presentFortunes(parent_.get(), "Patience");
  ASSERT_NE(overlay(), nullptr);
  EXPECT_EQ(overlay()->fortune(), "Patience");
  platform::advance(1);
  EXPECT_TRUE(overlay()->isVisible());
}

}  // namespace
