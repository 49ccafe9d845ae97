/*
 * Holds the single main screen; the reset hook restores the same 320 x 568 bounds and scale 2 the
 * members start with.
 */
#include "platform/uikit/UIScreen.h"

#include <mutex>

#include "platform/foundation/TestHooks.h"

namespace platform {

UIScreen& UIScreen::mainScreen() {
  static UIScreen screen;
  static std::once_flag once;
  std::call_once(once, [] {
    addResetHook([] {
      screen.bounds_ = CGRect::make(0, 0, 320, 568);
      screen.scale_ = 2;
    });
  });
  return screen;
}

}  // namespace platform
