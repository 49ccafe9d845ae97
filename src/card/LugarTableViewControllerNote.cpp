// The place card's personal note and its opinions row.
#include "card/LugarTableViewController.h"
#include "card/LugarTexts.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIProgressView.h"
#include "text/StringParser.h"
#include "ui/IconFont.h"

namespace {

// The note's placeholder: the view with tag 2 beside the text view.
std::shared_ptr<platform::UIView> placeholderOf(platform::UITextView& view) {
  platform::UIView* holder = view.superview();
  return holder ? holder->viewWithTag(2) : nullptr;
}

}  // namespace

void LugarTableViewController::textViewDidBeginEditing(platform::UITextView& view) {
  if (auto placeholder = placeholderOf(view)) placeholder->setHidden(true);
}

bool LugarTableViewController::shouldChangeTextInRange(platform::UITextView& view,
                                                       platform::NSRange, const std::string& text) {
  // The return key ends editing; a pasted text keeps its line breaks.
  if (text == "\n") {
    view.resignFirstResponder();
    return false;
  }
  return true;
}

void LugarTableViewController::textViewDidEndEditing(platform::UITextView& view) {
  if (view.text().empty()) {
    if (auto placeholder = placeholderOf(view)) placeholder->setHidden(false);
  }
  if (restInfo) defaults_.setString(lugar_texts::noteKey(restInfo->id), view.text());
}

void LugarTableViewController::setupOpinionsCell(platform::UITableViewCell& cell) {
  if (auto button = cell.viewWithTagAs<platform::UIButton>(1)) {
    button->titleLabel().setTextAlignment(platform::NSTextAlignment::center);
    platform::NSMutableAttributedString title(
        StringParser::render(lugar_texts::body(lugar_texts::opinionsMarkup()), R_));
    platform::NSAttributes white;
    white.foregroundColor = platform::UIColor::whiteColor();
    title.addAttributes(white, {0, title.length()});
    button->setAttributedTitle(title, platform::UIControlState::normal);
    button->setAttributedTitle(title, platform::UIControlState::highlighted);
  }
  for (int tag : {2, 3, 4}) {
    if (auto bar = cell.viewWithTag(tag)) {
      bar->layer().setCornerRadius(3);
      bar->layer().setMasksToBounds(true);
    }
  }
}
