/*
 * Drives simulated typing, deleting, clearing, tapping, pasting and edit-menu taps through
 * UserInput against a text field and a text view. Both sit in a key window and share one delegate.
 * FieldDelegate decides each proposed change and records every callback it receives, so each test
 * checks both the result and the exact callback order from one log. Input that cannot be applied
 * mostly surfaces as an InputRefused exception. The fixture is rebuilt for each test, while the
 * menu controller and pasteboard are reached through shared accessors.
 */
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

#include <gtest/gtest.h>

#include "platform/uikit/UIKitErrors.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UIWindow.h"
#include "platform/uikit/UserInput.h"

namespace platform {
namespace {

class FieldDelegate : public UITextFieldDelegate, public UITextViewDelegate {
 public:
  std::vector<std::string> log;
  // Refuses the string "x" outright. Once the current text's size() is 10 or more it refuses every
  // change, deletions included, since those pass an empty string. The check sees the text before
  // the change is applied.
  bool shouldChangeCharactersInRange(UITextField& f, NSRange r, const std::string& s) override {
    // Location and length are in UTF-16 units, so after "ñ" the next key logs "change 1+0 'a'":
    // "ñ" counts as one unit.
    log.push_back("change " + std::to_string(r.location) + "+" + std::to_string(r.length) + " '" +
                  s + "'");
    return s != "x" && f.text().size() < 10;
  }
  // Resigning here ends editing before this returns, which is why the test sees "return" followed
  // by "end".
  bool textFieldShouldReturn(UITextField& f) override {
    log.push_back("return");
    f.resignFirstResponder();
    return false;
  }
  void textFieldDidBeginEditing(UITextField&) override { log.push_back("begin"); }
  void textFieldDidEndEditing(UITextField&) override { log.push_back("end"); }
  bool shouldChangeTextInRange(UITextView& v, NSRange, const std::string& text) override {
    // A lone newline ends editing instead of being inserted. The comparison is with the whole
    // proposed string, so a pasted "una\ndos" still goes through.
    if (text == "\n") {
      v.resignFirstResponder();
      return false;
    }
    return true;
  }
  // Logs the text as it stands when editing ends, so a test can see that the newline was never
  // added.
  void textViewDidEndEditing(UITextView& v) override {
    log.push_back("view end '" + v.text() + "'");
  }
};

class TextInputTest : public ::testing::Test {
 protected:
  // The window is made key and visible first so both inputs land in an on-screen window; taps and
  // typing refuse views outside one.
  TextInputTest() {
    window_->makeKeyAndVisible();
    window_->addSubview(field_);
    window_->addSubview(textView_);
    field_->setDelegate(&delegate_);
    textView_->setDelegate(&delegate_);
  }
  // The field spans y 0 to 30 and the text view y 40 to 140, so the two frames never overlap
  // inside the 320 by 568 window.
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(CGRect::make(0, 0, 320, 568));
  std::shared_ptr<UITextField> field_ = std::make_shared<UITextField>(CGRect::make(0, 0, 200, 30));
  std::shared_ptr<UITextView> textView_ =
      std::make_shared<UITextView>(CGRect::make(0, 40, 200, 100));
  FieldDelegate delegate_;
};

TEST_F(TextInputTest, TypingAsksTheDelegateForEachCharacterInUTF16Ranges) {
  // Three keys are offered and typeText returns the two that were accepted: the delegate refuses
  // "x", so the text stops at "ña". "begin" comes before the first change because typing into a
  // field that is not editing starts editing first.
  EXPECT_EQ(UserInput::typeText(*field_, "ñax"), 2u);
  EXPECT_EQ(field_->text(), "ña");
  EXPECT_EQ(delegate_.log, (std::vector<std::string>{"begin", "change 0+0 'ñ'", "change 1+0 'a'",
                                                     "change 2+0 'x'"}));
  EXPECT_TRUE(keyboardVisible());
  delegate_.log.clear();
  // The delegate resigns inside the return callback, so editing ends and the keyboard hides. A
  // second press on a field that no longer edits is refused with an exception.
  UserInput::pressReturn(*field_);
  EXPECT_EQ(delegate_.log, (std::vector<std::string>{"return", "end"}));
  EXPECT_FALSE(keyboardVisible());
  EXPECT_THROW(UserInput::pressReturn(*field_), InputRefused);
}

TEST_F(TextInputTest, KeysAreUserPerceivedCharactersWithTheirUTF16Ranges) {
  // A letter with a combining accent and an emoji are one key each and two UTF-16 units long.
  EXPECT_EQ(UserInput::typeText(*field_, "e\u0301😀a"), 3u);
  EXPECT_EQ(field_->text(), "e\u0301😀a");
  EXPECT_EQ(delegate_.log, (std::vector<std::string>{"begin", "change 0+0 'e\u0301'",
                                                     "change 2+0 '😀'", "change 4+0 'a'"}));
  delegate_.log.clear();
  // The delete key removes the last character whole, whatever its length.
  EXPECT_TRUE(UserInput::deleteBackward(*field_));
  EXPECT_TRUE(UserInput::deleteBackward(*field_));
  EXPECT_EQ(field_->text(), "e\u0301");
  EXPECT_TRUE(UserInput::deleteBackward(*field_));
  EXPECT_FALSE(UserInput::deleteBackward(*field_));  // nothing left to delete
  EXPECT_EQ(delegate_.log,
            (std::vector<std::string>{"change 4+1 ''", "change 2+2 ''", "change 0+2 ''"}));
  EXPECT_EQ(field_->text(), "");
}

TEST_F(TextInputTest, TheClearButtonShowsAsItsModeSaysAndOnlyWithText) {
  struct Case {
    UITextFieldViewMode mode;
    bool editing;
    bool shows;
  };
  const Case cases[] = {
      {UITextFieldViewMode::never, true, false},
      {UITextFieldViewMode::whileEditing, true, true},
      {UITextFieldViewMode::whileEditing, false, false},
      {UITextFieldViewMode::unlessEditing, false, true},
      {UITextFieldViewMode::unlessEditing, true, false},
      {UITextFieldViewMode::always, false, true},
  };
  // Each case first empties the text, so the button is checked absent with no text in every mode.
  // It is then filled with "abc" so the mode alone decides.
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    field_->setClearButtonMode(c.mode);
    field_->setText("");
    // Editing state here comes only from first-responder status, which the mode is compared
    // against.
    if (c.editing) {
      field_->becomeFirstResponder();
    } else {
      field_->resignFirstResponder();
    }
    EXPECT_FALSE(field_->isClearButtonShowing());
    field_->setText("abc");
    EXPECT_EQ(field_->isClearButtonShowing(), c.shows);
    // Clearing goes through the button, so it works only when the button shows. Otherwise it is
    // refused and "abc" survives.
    if (c.shows) {
      UserInput::clearText(*field_);
      EXPECT_EQ(field_->text(), "");
    } else {
      EXPECT_THROW(UserInput::clearText(*field_), InputRefused);
      EXPECT_EQ(field_->text(), "abc");
    }
  }
}

TEST_F(TextInputTest, ATextViewRefusingTheReturnKeyEndsEditingWithItsText) {
  // Typing makes the text view first responder. The delegate then refuses the return key's "\n"
  // and resigns, so the text stays "nota" and the end callback logs it.
  UserInput::typeText(*textView_, "nota");
  UserInput::pressReturn(*textView_);
  EXPECT_EQ(textView_->text(), "nota");
  EXPECT_EQ(delegate_.log.back(), "view end 'nota'");
  EXPECT_FALSE(textView_->isFirstResponder());
}

TEST_F(TextInputTest, ATapStartsEditingATextViewAndAPasteKeepsItsLines) {
  // A tap begins editing, and a paste inserts the whole string as one change, newline included.
  EXPECT_TRUE(UserInput::tap(*textView_));
  EXPECT_TRUE(textView_->isEditing());
  EXPECT_TRUE(UserInput::pasteText(*textView_, "una\ndos"));
  EXPECT_EQ(textView_->text(), "una\ndos");
  // Once the view is not editable, the tap is declined by a false return rather than by an
  // exception.
  textView_->setEditable(false);
  EXPECT_FALSE(UserInput::tap(*textView_)) << "a text view that cannot be edited takes no tap";
}

TEST_F(TextInputTest, FocusMovesBetweenInputsAndLeavesWithTheView) {
  // Typing into the text view takes first responder from the field and ends the field's editing.
  // Removing the text view then leaves the window with no first responder and ends that view's
  // editing with its text.
  UserInput::typeText(*field_, "a");
  UserInput::typeText(*textView_, "b");
  EXPECT_FALSE(field_->isEditing());
  EXPECT_TRUE(textView_->isFirstResponder());
  textView_->removeFromSuperview();
  EXPECT_EQ(window_->firstResponder(), nullptr);
  EXPECT_EQ(delegate_.log.back(), "view end 'b'");
}

TEST_F(TextInputTest, ASegmentTapSendsValueChangedOnlyOnChange) {
  auto segments =
      std::make_shared<UISegmentedControl>(std::vector<std::string>{"Fav", "Visited", "To visit"});
  window_->addSubview(segments);
  int changes = 0;
  segments->addAction([&](UIControl&) { ++changes; }, UIControlEvents::valueChanged);
  // Setting the index in code sends no event, and tapping the already selected segment 0 sends
  // none either, so only the tap on 2 counts. Index 3 is past the three segments and is refused.
  segments->setSelectedSegmentIndex(0);
  UserInput::tapSegment(*segments, 0);
  UserInput::tapSegment(*segments, 2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(segments->selectedSegmentIndex(), 2);
  EXPECT_THROW(UserInput::tapSegment(*segments, 3), InputRefused);
}

TEST_F(TextInputTest, TheEditMenuNeedsAFirstResponderAndItsItemCopies) {
  auto& menu = UIMenuController::sharedMenuController();
  menu.setMenuItems(
      {{"Copy", [] { UIPasteboard::generalPasteboard().setValue("91 234", kUTTypePlainText); }}});
  // With no first responder yet, asking to show the menu leaves it hidden.
  menu.setMenuVisible(true, true);
  EXPECT_FALSE(menu.isMenuVisible());
  field_->becomeFirstResponder();
  menu.setMenuVisible(true, true);
  EXPECT_TRUE(menu.isMenuVisible());
  // The item's action runs and writes the pasteboard, and the menu hides after the tap.
  UserInput::tapMenuItem("Copy");
  EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "91 234");
  EXPECT_FALSE(menu.isMenuVisible());
}

TEST_F(TextInputTest, TheEditMenuShowsTheItemsItsFirstResponderCanPerform) {
  // A responder that performs "note:" and nothing else; its superview (the window) performs
  // nothing.
  class Noter : public UIView {
   public:
    bool canBecomeFirstResponder() const override { return true; }
    bool canPerformAction(std::string_view action, const void* sender) const override {
      return action == "note:" || UIView::canPerformAction(action, sender);
    }
  };
  auto noter = std::make_shared<Noter>();
  window_->addSubview(noter);
  ASSERT_TRUE(noter->becomeFirstResponder());
  auto& menu = UIMenuController::sharedMenuController();
  // Each item names an action, and an item is shown only when the responder can perform it.
  // "copy:" is therefore dropped and "Note" alone remains.
  menu.setMenuItems({{"Copy", [] {}, "copy:"}, {"Note", [] {}, "note:"}});
  menu.setMenuVisible(true, true);
  ASSERT_TRUE(menu.isMenuVisible());
  ASSERT_EQ(menu.shownItems().size(), 1u);
  EXPECT_EQ(menu.shownItems()[0].title, "Note");
  // Tapping an item that is set but not shown is refused.
  EXPECT_THROW(UserInput::tapMenuItem("Copy"), InputRefused);
  // Nothing it can perform: no menu.
  menu.setMenuItems({{"Copy", [] {}, "copy:"}});
  // With no item left to show, the request to show the menu has no effect.
  menu.setMenuVisible(true, true);
  EXPECT_FALSE(menu.isMenuVisible());
}

}  // namespace
}  // namespace platform
