// The alert that tells a person that a change they made to the app's settings was not stored
// (a list of places, a switch, a choice of language, province or filters): the settings file
// was full, could not be written, or could not hold the value (NSUserDefaults::SetResult). A
// setting never fails silently: each screen that stores a person's change shows this alert when
// the store answers anything but `stored`.
// Thread contract: main thread.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIViewController.h"

namespace setting_not_saved {

// The localisation key of the message that says why: "setting_not_saved_no_room",
// "setting_not_saved_not_written" or "setting_not_saved_not_storable". REQUIRES: not `stored`.
const char* messageKey(platform::NSUserDefaults::SetResult why);

// "The change was not saved", the reason, and OK; in the current language.
std::shared_ptr<platform::UIAlertController> alert(platform::NSUserDefaults::SetResult why);

// When `why` is not `stored`: shows the alert over whatever is frontmost above `screen` (the
// screen itself, or a sheet it presents), where the person who made the change is looking.
void tell(platform::UIViewController& screen, platform::NSUserDefaults::SetResult why);

// The first of the answers that is not `stored`, else `stored`.
platform::NSUserDefaults::SetResult firstFailure(
    std::initializer_list<platform::NSUserDefaults::SetResult> results);

}  // namespace setting_not_saved
