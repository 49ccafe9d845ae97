/*
 * Shows the alert for a setting that was not stored. messageKey picks the reason's text key, alert
 * builds the localised alert with one cancel button, and tell finds the frontmost screen and
 * presents the alert there. firstFailure folds several store answers into the single one that tell
 * takes.
 */
#include "ui/SettingNotSaved.h"

#include "platform/foundation/Localization.h"

namespace setting_not_saved {

using SetResult = platform::NSUserDefaults::SetResult;

const char* messageKey(SetResult why) {
  switch (why) {
    case SetResult::noRoom:
      return "setting_not_saved_no_room";
    case SetResult::notStorable:
      return "setting_not_saved_not_storable";
    // stored and notWritten fall through to the not-written key, so a stored answer passed here
    // reads as not written.
    case SetResult::stored:
    case SetResult::notWritten:
      break;
  }
  return "setting_not_saved_not_written";
}

std::shared_ptr<platform::UIAlertController> alert(SetResult why) {
  const platform::Localization& texts = platform::Localization::shared();
  auto alert = platform::UIAlertController::alertControllerWithTitle(
      texts.localized("setting_not_saved"), texts.localized(messageKey(why)),
      platform::UIAlertControllerStyle::alert);
  alert->addAction(platform::UIAlertAction::actionWithTitle(
      texts.localized("setting_not_saved_ok"), platform::UIAlertActionStyle::cancel, nullptr));
  return alert;
}

void tell(platform::UIViewController& screen, SetResult why) {
  if (why == SetResult::stored) return;
  platform::UIViewController* front = &screen;
  while (platform::UIViewController* parent = front->parentViewController()) front = parent;
  while (std::shared_ptr<platform::UIViewController> shown = front->presentedViewController()) {
    // Stops below a controller that is being dismissed, so the alert does not land on a screen
    // that is going away.
    if (shown->isBeingDismissed()) break;
    front = shown.get();
  }
  front->presentViewController(alert(why), true);
}

SetResult firstFailure(std::initializer_list<SetResult> results) {
  for (SetResult result : results) {
    // Example: {stored, noRoom, notWritten} gives noRoom; an empty list gives stored.
    if (result != SetResult::stored) return result;
  }
  return SetResult::stored;
}

}  // namespace setting_not_saved
