/*
 * Tests the provinces picker taken from the Walkthrough storyboard and made the root of a launched
 * app, with a recording delegate and a counter of subscription-changed notifications. show() can
 * store an earlier subscription, marks the invitation seen, and starts counting only after the
 * screen has settled. rows() reads each cell's label and tick, and finishShown() reads the finish
 * button's bottom constraint. Tests follow ticks, the finish button, the message composer and its
 * result, and check what is stored, announced and reported to the delegate, including language
 * changes and failures to store.
 */
#include "app/SubscribeProvincesViewController.h"

#include <gtest/gtest.h>

#include "app/AppKeys.h"
#include "app/SubscribeIntroViewController.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UserInput.h"
#include "support/AppShellFixture.h"
#include "support/SettingsFill.h"

namespace {

using platform::MessageComposeResult;
using platform::MFMessageComposeViewController;
using platform::NSIndexPath;
using platform::UserInput;

// Records the delegate calls.
class RecordingDelegate : public SubscribeProvincesDelegate {
 public:
  void provinceSelectionDidFinish(const std::set<int64_t>& provinces) override {
    std::string ids;
    // The set iterates in ascending order, so {2, 1} is recorded as "finish(1,2)" and an empty set
    // as "finish()".
    for (int64_t id : provinces) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    calls.push_back("finish(" + ids + ")");
  }
  void provinceSelectionDidCancel() override { calls.push_back("cancel"); }
  std::vector<std::string> calls;
};

class ProvincesTest : public test::AppShellTest {
 protected:
  // The screen from the storyboard, shown in the window of a launched app.
  void show(std::optional<std::set<int64_t>> stored, const guide::GuideDescription& guide) {
    writeGuide(guide);
    useSubscribingPhone();
    // With nullopt the stored provinces key is left untouched.
    if (stored) Subscription::setProvinces(*stored);
    // The invitation is marked seen, since a seen invitation is not due and so is not shown at
    // launch.
    platform::NSUserDefaults::standardUserDefaults().setBool(appkeys::kSubscriptionScreenSeen,
                                                             true);
    app_ = launch();
    screen_ = platform::UIStoryboard::storyboardWithName("Walkthrough")
                  ->instantiate<SubscribeProvincesViewController>("subscribe-provinces");
    screen_->setDelegate(delegate_);
    app_->changeRootVC(screen_);
    settle();
    // The counter starts at zero after settling, so only changes made by the test body are
    // counted.
    changes_ = 0;
    // token_ is a fixture field, so the observer stays registered for the whole test.
    token_ = platform::NSNotificationCenter::defaultCenter().addObserver(
        appkeys::kUserSubscriptionChangedNotification, nullptr,
        [this](const platform::NSNotification&) { ++changes_; });
  }
  void show(std::optional<std::set<int64_t>> stored) { show(stored, test::smallGuide()); }

  // "Havana* Isla Matanzas*": the rows with their ticks, as the cells show them (province 1 is
  // "Havana" in English, "La Habana" in Spanish; 19 "Isla"; 2 "Matanzas").
  std::string rows() {
    std::string out;
    auto& table = *screen_->tableView.lock();
    for (int row = 0; row < table.numberOfRowsInSection(0); ++row) {
      // Every row is expected to be on screen, because the cell is used without a null check.
      auto cell = table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
      // A tick is read from the cell's reuse identifier "selected-province-cell" and written as a
      // trailing "*".
      out += (out.empty() ? "" : " ") + cell->viewWithTagAs<platform::UILabel>(1)->text() +
             (cell->reuseIdentifier() == "selected-province-cell" ? "*" : "");
    }
    return out;
  }
  // A constant of 0 means the finish button sits on screen; any other value means it is hidden.
  bool finishShown() { return screen_->finishButtonBottomConstraint.lock()->constant() == 0; }
  void tapRow(int row) {
    UserInput::tapRow(*screen_->tableView.lock(), NSIndexPath::indexPathForRow(row, 0));
    // Settling after each tap lets the finish button animation and the table update complete.
    settle();
  }
  std::shared_ptr<MFMessageComposeViewController> composer() {
    return std::dynamic_pointer_cast<MFMessageComposeViewController>(
        screen_->presentedViewController());
  }

  std::shared_ptr<AppDelegate> app_;
  std::shared_ptr<RecordingDelegate> delegate_ = std::make_shared<RecordingDelegate>();
  std::shared_ptr<SubscribeProvincesViewController> screen_;
  platform::ObserverToken token_;
  int changes_ = 0;
};

// The finish button shows only while the ticks differ from the stored set, and the table loses 72
// points of height while it shows.
TEST_F(ProvincesTest, StoredSubscriptionIsTickedAndTheFinishButtonFollowsTheTicks) {
  show(std::set<int64_t>{1, 2});
  EXPECT_EQ(rows(), "Havana* Isla Matanzas*");
  EXPECT_FALSE(finishShown());
  EXPECT_EQ(screen_->headerLabel.lock()->text(), "Choose the provinces you are interested in");
  EXPECT_EQ(screen_->finishButton.lock()
                ->attributedTitleForState(platform::UIControlState::normal)
                ->string(),
            "Finish\nA text message with your choice will be sent");
  const double tableHeight = screen_->tableView.lock()->frame().size.height;

  platform::clearRecordedAnimations();
  // Stored {1, 2} with Matanzas unticked gives {1}, which differs, so the button appears in one
  // animation of 0.2 s.
  tapRow(2);  // untick Matanzas
  EXPECT_EQ(rows(), "Havana* Isla Matanzas");
  EXPECT_TRUE(finishShown());
  EXPECT_EQ(screen_->tableView.lock()->frame().size.height, tableHeight - 72);
  ASSERT_EQ(platform::recordedAnimations().size(), 1u);
  EXPECT_EQ(platform::recordedAnimations()[0].duration, 0.2);
  // Unticking Havana gives an empty set, still different; ticking Havana and then Matanzas
  // restores {1, 2}, which hides the button and restores the height.
  tapRow(0);  // still different
  EXPECT_TRUE(finishShown());
  tapRow(0);
  tapRow(2);  // back to the stored set
  EXPECT_FALSE(finishShown());
  EXPECT_EQ(screen_->tableView.lock()->frame().size.height, tableHeight);
}

TEST_F(ProvincesTest, SelectAllTicksAllThenClearsAll) {
  show(std::set<int64_t>{1});
  // The first touch ticks every province; the second clears every tick.
  screen_->selectAllTouched();
  EXPECT_EQ(rows(), "Havana* Isla* Matanzas*");
  EXPECT_TRUE(finishShown());
  screen_->selectAllTouched();
  EXPECT_EQ(rows(), "Havana Isla Matanzas");
  settle();
  // With stored {1} the empty set still differs, so the button stays shown after settling.
  EXPECT_TRUE(finishShown());
}

TEST_F(ProvincesTest, SendingCommitsTheSelectionAndTellsTheDelegate) {
  show(std::set<int64_t>{1, 2});
  tapRow(0);
  // Both stored provinces are unticked, so the message lists no identifier after the marker.
  tapRow(2);  // nothing ticked
  UserInput::tap(*screen_->finishButton.lock());
  settle();
  auto sms = composer();
  ASSERT_TRUE(sms);
  EXPECT_EQ(sms->body(), "ZARBUTO NEWS &&0&");
  // The recipient is the number given in the guide.
  EXPECT_EQ(sms->recipients(), (std::vector<std::string>{"+5352000000"}));

  sms->finishWithResult(MessageComposeResult::sent);
  settle();
  EXPECT_FALSE(screen_->presentedViewController());
  // Sending an empty choice stores an empty array rather than removing the key, which counts as
  // not subscribed.
  EXPECT_EQ(platform::NSUserDefaults::standardUserDefaults().objectForKey(
                appkeys::kSubscriptionProvinces),
            platform::PlistValue(platform::PlistArray{}));
  EXPECT_FALSE(Subscription::isSubscribed());
  EXPECT_EQ(changes_, 1);
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"finish()"}));
}

// A subscription sent whose provinces the settings cannot keep is said, never silent: nothing
// counts as subscribed, and the delegate still hears that the selection ended.
TEST_F(ProvincesTest, ASubscriptionTheSettingsCannotKeepIsSaid) {
  // Starts with no stored subscription, so any subscription after sending would come only from
  // this test.
  show(std::nullopt);
  ASSERT_NO_FATAL_FAILURE(
      test::fillPersonRoom(platform::NSUserDefaults::standardUserDefaults(), "notes_1", 1));
  tapRow(0);
  UserInput::tap(*screen_->finishButton.lock());
  settle();
  ASSERT_TRUE(composer());
  composer()->finishWithResult(MessageComposeResult::sent);
  settle();
  auto alert =
      std::dynamic_pointer_cast<platform::UIAlertController>(screen_->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "The change was not saved");
  EXPECT_FALSE(Subscription::isSubscribed());
  EXPECT_EQ(changes_, 0);
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"finish(1)"}));
  // The alert is closed through its first action, after which nothing remains presented.
  UserInput::tapAlertAction(*alert, *alert->actions().front()->title());
  settle();
  EXPECT_FALSE(screen_->presentedViewController());
}

TEST_F(ProvincesTest, TheBodyListsTheProvincesInOrder) {
  show(std::nullopt);
  // The taps go Matanzas, Havana, Isla (ids 2, 1, 19), yet the body lists them in ascending order:
  // 1-2-19.
  tapRow(2);
  tapRow(0);
  tapRow(1);
  UserInput::tap(*screen_->finishButton.lock());
  settle();
  ASSERT_TRUE(composer());
  EXPECT_EQ(composer()->body(), "ZARBUTO NEWS &&0&1-2-19");
}

TEST_F(ProvincesTest, CancelledOrFailedMessagesChangeNothing) {
  // Each result starts over from a fresh launch with stored {1}.
  for (auto result : {MessageComposeResult::cancelled, MessageComposeResult::failed}) {
    startOver();
    show(std::set<int64_t>{1});
    tapRow(1);  // and Isla
    UserInput::tap(*screen_->finishButton.lock());
    settle();
    ASSERT_TRUE(composer());
    composer()->finishWithResult(result);
    settle();
    EXPECT_FALSE(screen_->presentedViewController());
    EXPECT_EQ(Subscription::provinces(), (std::set<int64_t>{1}));
    EXPECT_EQ(changes_, 0);
    EXPECT_TRUE(delegate_->calls.empty());
    // The screen keeps the unsent ticks, Havana and Isla, after the composer closes.
    EXPECT_EQ(rows(), "Havana* Isla* Matanzas");
  }
}

TEST_F(ProvincesTest, SameSelectionTellsTheDelegateButStoresNothing) {
  show(std::set<int64_t>{1});
  // subscribe() is called with the already stored set, skipping taps and the finish button.
  screen_->subscribe({1});
  settle();
  composer()->finishWithResult(MessageComposeResult::sent);
  settle();
  EXPECT_EQ(changes_, 0);
  // The delegate is still told about the selection, but no change is announced.
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"finish(1)"}));
}

TEST_F(ProvincesTest, NoComposerWithoutTextsOrWithoutANumber) {
  show(std::set<int64_t>{1});
  // Without text ability no composer is shown, and the requested set is kept as the pending
  // selection.
  MFMessageComposeViewController::setCanSendText(false);
  screen_->subscribe({2});
  settle();
  EXPECT_FALSE(screen_->presentedViewController());
  EXPECT_EQ(screen_->pendingSelection(), (std::set<int64_t>{2}));

  startOver();
  guide::GuideDescription noNumber = test::smallGuide();
  // Removing the "phone_number" extra leaves the guide with no number to send to.
  std::erase_if(noNumber.extras, [](const guide::Extra& e) { return e.key == "phone_number"; });
  show(std::set<int64_t>{1}, noNumber);
  // The capture is created before subscribe() so that it records the logged line.
  platform::LogCapture log;
  screen_->subscribe({2});
  settle();
  EXPECT_FALSE(screen_->presentedViewController());
  EXPECT_EQ(log.text(), "The guide has no subscription number: no message can be sent");
  EXPECT_EQ(Subscription::provinces(), (std::set<int64_t>{1}));
}

TEST_F(ProvincesTest, LanguageChangeGoesBackToTheStoredTicksAndHidesTheButton) {
  show(std::set<int64_t>{1});
  tapRow(0);
  EXPECT_TRUE(finishShown());
  // As the settings screen changes the language: the database object first.
  Restaurants::shared()->setLang("es");
  platform::Localization::shared().setCurrentLanguage("es");
  // After a language change the rows come back with Spanish names, the ticks return to the stored
  // set and the finish button hides.
  settle();
  EXPECT_EQ(rows(), "Isla La Habana* Matanzas");
  EXPECT_FALSE(finishShown());
  EXPECT_EQ(screen_->selectAllLabel.lock()->text(), "Todas");
}

TEST_F(ProvincesTest, CloseCancelsAndStoresNothing) {
  show(std::set<int64_t>{1});
  tapRow(0);
  screen_->closeButtonTouched();
  // Closing reports a cancel and leaves the stored set as it was, whatever is ticked.
  EXPECT_EQ(delegate_->calls, (std::vector<std::string>{"cancel"}));
  EXPECT_EQ(Subscription::provinces(), (std::set<int64_t>{1}));
}

}  // namespace
