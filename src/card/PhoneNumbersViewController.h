// The phone-number sheet: a place's numbers in a small sheet that rises from the bottom over a
// dimmed background. A tap on a number dials it, a long press offers a menu that copies it, and
// the cancel button closes the sheet.
//
// The sheet queries nothing: its openers (the places list, the card) hand it the numbers and
// size and present it as CardScreens.h says. Dialling opens "tel:/" followed by the number's
// dialable characters (digits, "*", "#" and a leading "+"); a number without digits dials
// nothing. The long-press menu offers the sheet's copy ("copyPhone:") and no other action; the
// copy puts the number as listed, spaces included, on the general pasteboard. The
// table's height follows the numbers, 75 points each, but never more than the sheet leaves
// above its 50-point cancel area: the table scrolls then.
// The scene is "phone-numbers-vc" of the storyboard "Lugar", with the outlets below and the
// row prototype "phone-cell" holding the number's label (tag 1).
// Ownership: outlets are weak references into the sheet's view.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "browse/CardScreens.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"

class PhoneNumbersViewController : public platform::UIViewController,
                                   public platform::UITableViewDataSource,
                                   public platform::UITableViewDelegate,
                                   public PhoneNumbersInput {
 public:
  PhoneNumbersViewController();
  ~PhoneNumbersViewController() override;

  // Outlets.
  std::weak_ptr<platform::UITableView> tableView;
  std::weak_ptr<platform::UIButton> cancelButton;
  std::weak_ptr<platform::NSLayoutConstraint> tableHeightConstraint;

  const std::vector<std::string>& numbers() const { return numbers_; }
  // Stores the numbers and sets the table's height for them (loads the view first).
  void setNumbers(std::vector<std::string> numbers) override;
  const std::string& lastLongPressedNumber() const { return lastLongPressedNumber_; }

  void viewDidLoad() override;
  void localize();
  platform::UIStatusBarStyle preferredStatusBarStyle() const override {
    return platform::UIStatusBarStyle::lightContent;
  }
  bool canBecomeFirstResponder() const override { return true; }
  // The long-press menu holds the sheet's own copy item alone.
  bool canPerformAction(std::string_view action, const void* sender) const override;

  // Actions.
  void cancelButtonTouched();
  void cellLongPress(platform::UIGestureRecognizer& recognizer);
  void copyPhone();

  // The address a tap on the number opens, or nothing when it forms none.
  static std::optional<std::string> dialAddress(const std::string& number);

  // Table.
  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;

 private:
  std::vector<std::string> numbers_;
  std::string lastLongPressedNumber_;
  platform::ObserverToken languageObserver_;
};
