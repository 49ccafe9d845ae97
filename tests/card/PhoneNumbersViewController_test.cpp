/*
 * Tests the sheet of phone numbers made by makePhoneNumbersSheet. It is presented over a host
 * screen through the shared dimming transition and lists each number exactly as given. Tapping a
 * number dials the tel: address built by dialAddress, and a long press offers a menu that copies
 * the number. Each test presents the sheet over a fresh host in a window and advances time by one
 * second so the presentation completes.
 */
#include "card/PhoneNumbersViewController.h"

#include <gtest/gtest.h>

#include "../browse/BrowseFixture.h"
#include "browse/CardScreens.h"
#include "card/PhoneLongPress.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UserInput.h"
#include "ui/DimmingTransitioningDelegate.h"

namespace {

using platform::CGRect;
using platform::UserInput;

class PhoneSheetTest : public test::BrowseTest {
 protected:
  void present(std::vector<std::string> numbers) {
    host_ = std::make_shared<platform::UIViewController>();
    window_ = testing_support::showInWindow(host_);
    sheet_ = std::dynamic_pointer_cast<PhoneNumbersViewController>(
        makePhoneNumbersSheet(std::move(numbers)));
    ASSERT_TRUE(sheet_);
    host_->presentViewController(sheet_, true);
    // Moves past the presentation animation so frames and the presented controller can be checked.
    platform::advance(1);
  }
  platform::UITableView& table() { return *sheet_->tableView.lock(); }
  platform::CGFloat tableHeight() { return sheet_->tableHeightConstraint.lock()->constant(); }

  std::shared_ptr<platform::UIViewController> host_;
  std::shared_ptr<PhoneNumbersViewController> sheet_;
};

TEST_F(PhoneSheetTest, RisesFromTheBottomSeventyFivePointsANumberOverADimmedBackground) {
  present({"7830 1234", " 7 830 4321", "+53 5 2345678"});
  const auto& dimming = DimmingTransitioningDelegate::shared();
  // On a 320 x 568 screen, three rows of 75 points make a 225-point table, and 50 more points make
  // a 275-point sheet. The sheet therefore starts at 568 - 275 = 293.
  EXPECT_EQ(dimming->presentedViewFrame(), CGRect::make(0, 568 - 275, 320, 275));
  EXPECT_EQ(tableHeight(), 225);
  EXPECT_EQ(sheet_->modalPresentationStyle(), platform::UIModalPresentationStyle::custom);
  EXPECT_EQ(sheet_->transitioningDelegate(), dimming);
  EXPECT_EQ(host_->presentedViewController(), sheet_);
  EXPECT_EQ(sheet_->view()->frame(), CGRect::make(0, 293, 320, 275));
  EXPECT_EQ(table().numberOfRowsInSection(0), 3);
  EXPECT_EQ(table().cellForRowAtIndexPath({0, 1})->viewWithTagAs<platform::UILabel>(1)->text(),
            " 7 830 4321");
  EXPECT_EQ(sheet_->cancelButton.lock()->currentTitle(), "Cancel");
  UserInput::tap(*sheet_->cancelButton.lock());
  platform::advance(1);
  EXPECT_EQ(host_->presentedViewController(), nullptr);
}

TEST_F(PhoneSheetTest, ManyNumbersTakeTheWholeScreenAndTheTableScrolls) {
  std::vector<std::string> numbers;
  // Ten rows would need 10 x 75 + 50 = 800 points. The sheet is capped at the full 568 and the
  // table at 568 - 50 = 518, so the table scrolls.
  for (int i = 0; i < 10; ++i) numbers.push_back("7830 12" + std::to_string(10 + i));
  present(numbers);
  EXPECT_EQ(DimmingTransitioningDelegate::shared()->presentedViewFrame(),
            CGRect::make(0, 0, 320, 568));
  EXPECT_EQ(tableHeight(), 568 - 50);
  table().layoutIfNeeded();
  EXPECT_GT(table().contentSize().height, table().bounds().height());
  // The last number can be reached.
  UserInput::tapRow(table(), {0, 9});
  // Row 9 holds "7830 1219", and the space is dropped in the address.
  EXPECT_EQ(platform::UIApplication::sharedApplication().openedURLs().back(), "tel:/78301219");
}

TEST_F(PhoneSheetTest, DialsOnlyTheDialableCharactersOfANumber) {
  // Digits, * and # are kept, with # encoded as %23, and a + is kept only at the start. Everything
  // else is dropped, so the 5 after "ext=" stays. A number with no dialable character gives no
  // address.
  const std::pair<const char*, std::optional<const char*>> cases[] = {
      {"7830 1234", "tel:/78301234"},
      {" 7 830 4321", "tel:/78304321"},
      {"+53 (7) 830-1234", "tel:/+5378301234"},
      {"*99#", "tel:/*99%23"},
      {"830 1234;ext=5 ?x", "tel:/83012345"},
      {"1+2", "tel:/12"},
      {"llamar", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [number, address] : cases) {
    SCOPED_TRACE(number);
    const auto got = PhoneNumbersViewController::dialAddress(number);
    EXPECT_EQ(got.value_or("(none)"), address.value_or("(none)"));
  }
  present({"7830 1234", "llamar"});
  auto& app = platform::UIApplication::sharedApplication();
  const size_t before = app.openedURLs().size();
  UserInput::tapRow(table(), {0, 1});
  EXPECT_EQ(app.openedURLs().size(), before);  // no address: nothing opens
  UserInput::tapRow(table(), {0, 0});
  EXPECT_EQ(app.openedURLs().back(), "tel:/78301234");
  EXPECT_EQ(host_->presentedViewController(), sheet_);  // the sheet stays
}

TEST_F(PhoneSheetTest, ALongPressOffersToCopyTheNumberAsListed) {
  present({"7830 1234", " 7 830 4321"});
  auto cell = table().cellForRowAtIndexPath({0, 1});
  size_t presses = 0;
  // Exactly one PhoneLongPress is attached to the row.
  for (auto& recognizer : cell->gestureRecognizers())
    presses += dynamic_cast<PhoneLongPress*>(recognizer.get()) ? 1 : 0;
  EXPECT_EQ(presses, 1u);
  ASSERT_TRUE(UserInput::longPress(*cell));
  auto& menu = platform::UIMenuController::sharedMenuController();
  EXPECT_TRUE(menu.isMenuVisible());
  ASSERT_EQ(menu.shownItems().size(), 1u);
  EXPECT_EQ(menu.shownItems()[0].title, "Copy");
  // The sheet performs its own copy and none of the platform's edit actions.
  for (const char* action : {"cut:", "copy:", "paste:", "select:", "selectAll:", "delete:"})
    EXPECT_FALSE(sheet_->canPerformAction(action, &menu)) << action;
  EXPECT_TRUE(sheet_->canPerformAction("copyPhone:", &menu));
  // The sheet keeps the pressed row's number exactly as listed, leading space included, and Copy
  // puts that text on the pasteboard.
  EXPECT_EQ(sheet_->lastLongPressedNumber(), " 7 830 4321");
  UserInput::tapMenuItem("Copy");
  EXPECT_EQ(platform::UIPasteboard::generalPasteboard().string(), " 7 830 4321");
}

TEST_F(PhoneSheetTest, AReusedRowCarriesOneLongPressOfItsOwnAndKeepsOtherRecognisers) {
  present({"1", "2"});
  auto cell = table().cellForRowAtIndexPath({0, 0});
  // A tap recogniser added by hand, which must survive the reloads.
  cell->addGestureRecognizer(std::make_shared<platform::UITapGestureRecognizer>());
  // Three reloads hand the same cell out again; each time the row is set up, its long press must
  // be replaced rather than added to.
  for (int i = 0; i < 3; ++i) {
    table().reloadData();
    table().layoutIfNeeded();
  }
  ASSERT_TRUE(table().indexPathForCell(cell.get()));  // the same row object, handed out again
  size_t presses = 0, others = 0;
  for (auto& recognizer : cell->gestureRecognizers()) {
    if (dynamic_cast<PhoneLongPress*>(recognizer.get())) {
      ++presses;
    } else if (dynamic_cast<platform::UITapGestureRecognizer*>(recognizer.get())) {
      ++others;
    }
  }
  EXPECT_EQ(presses, 1u);
  EXPECT_EQ(others, 1u);
}

TEST_F(PhoneSheetTest, ItsCancelButtonFollowsTheLanguage) {
  present({"1"});
  platform::Localization::shared().setCurrentLanguage("es");
  EXPECT_EQ(sheet_->cancelButton.lock()->currentTitle(), "Cancelar");
}

}  // namespace
