// The place card's personal note and its opinions row.
#include "card/LugarTableViewController.h"
#include "card/LugarTexts.h"
#include "card/PlaceNote.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIAlertController.h"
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
  if (!restInfo) return;
  const place_note::Saved saved =
      place_note::save(defaults_, restInfo->id, view.text(), view.textLength());
  if (saved == place_note::Saved::saved) return;
  // Not saved. On a card that stays, the text stays on screen to be shortened; a card on its way
  // off the screen (editing ended as it left) can no longer be acted on: the alert says what
  // became of the note on this place, and shows over whatever the window shows now.
  const bool cardStays = isAppeared() && !isMovingFromParentViewController();
  const platform::Localization& texts = platform::Localization::shared();
  auto alert = platform::UIAlertController::alertControllerWithTitle(
      texts.localized("lugar_note_not_saved"),
      lugar_texts::replacingAll(texts.localized(place_note::alertMessageKey(saved, cardStays)),
                                "{RESTAURANT_NAME}", restInfo->name),
      platform::UIAlertControllerStyle::alert);
  alert->addAction(platform::UIAlertAction::actionWithTitle(
      texts.localized("lugar_note_not_saved_ok"), platform::UIAlertActionStyle::cancel, nullptr));
  presentViewController(alert, true);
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
