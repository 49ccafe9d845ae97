// The long-press recogniser the phone-number sheet puts on its rows. Its class marks the
// recognisers that are the sheet's, so a reused row can shed the one it carried before.
// Thread contract: main thread only.
#pragma once

#include "platform/uikit/UIGestureRecognizer.h"

class PhoneLongPress : public platform::UILongPressGestureRecognizer {
 public:
  template <typename T, typename A>
  PhoneLongPress(T* target, A action) : platform::UILongPressGestureRecognizer(target, action) {}
};
