#include "platform/uikit/UITextField.h"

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
  bool shouldChangeCharactersInRange(UITextField& f, NSRange r, const std::string& s) override {
    log.push_back("change " + std::to_string(r.location) + "+" + std::to_string(r.length) + " '" +
                  s + "'");
    return s != "x" && f.text().size() < 10;
  }
  bool textFieldShouldReturn(UITextField& f) override {
    log.push_back("return");
    f.resignFirstResponder();
    return false;
  }
  void textFieldDidBeginEditing(UITextField&) override { log.push_back("begin"); }
  void textFieldDidEndEditing(UITextField&) override { log.push_back("end"); }
  bool shouldChangeTextInRange(UITextView& v, NSRange, const std::string& text) override {
    if (text == "\n") {
      v.resignFirstResponder();
      return false;
    }
    return true;
  }
  void textViewDidEndEditing(UITextView& v) override {
    log.push_back("view end '" + v.text() + "'");
  }
};

class TextInputTest : public ::testing::Test {
 protected:
  TextInputTest() {
    window_->makeKeyAndVisible();
    window_->addSubview(field_);
    window_->addSubview(textView_);
    field_->setDelegate(&delegate_);
    textView_->setDelegate(&delegate_);
  }
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(CGRect::make(0, 0, 320, 568));
  std::shared_ptr<UITextField> field_ = std::make_shared<UITextField>(CGRect::make(0, 0, 200, 30));
  std::shared_ptr<UITextView> textView_ =
      std::make_shared<UITextView>(CGRect::make(0, 40, 200, 100));
  FieldDelegate delegate_;
};

TEST_F(TextInputTest, TypingAsksTheDelegateForEachCharacterInUTF16Ranges) {
  EXPECT_EQ(UserInput::typeText(*field_, "ñax"), 2u);
  EXPECT_EQ(field_->text(), "ña");
  EXPECT_EQ(delegate_.log, (std::vector<std::string>{"begin", "change 0+0 'ñ'", "change 1+0 'a'",
                                                     "change 2+0 'x'"}));
  EXPECT_TRUE(keyboardVisible());
  delegate_.log.clear();
  UserInput::pressReturn(*field_);
  EXPECT_EQ(delegate_.log, (std::vector<std::string>{"return", "end"}));
  EXPECT_FALSE(keyboardVisible());
  EXPECT_THROW(UserInput::pressReturn(*field_), InputRefused);
}

TEST_F(TextInputTest, ATextViewRefusingTheReturnKeyEndsEditingWithItsText) {
  UserInput::typeText(*textView_, "nota");
  UserInput::pressReturn(*textView_);
  EXPECT_EQ(textView_->text(), "nota");
  EXPECT_EQ(delegate_.log.back(), "view end 'nota'");
  EXPECT_FALSE(textView_->isFirstResponder());
}

TEST_F(TextInputTest, FocusMovesBetweenInputsAndLeavesWithTheView) {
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
  menu.setMenuVisible(true, true);
  EXPECT_FALSE(menu.isMenuVisible());
  field_->becomeFirstResponder();
  menu.setMenuVisible(true, true);
  EXPECT_TRUE(menu.isMenuVisible());
  UserInput::tapMenuItem("Copy");
  EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "91 234");
  EXPECT_FALSE(menu.isMenuVisible());
}

}  // namespace
}  // namespace platform
