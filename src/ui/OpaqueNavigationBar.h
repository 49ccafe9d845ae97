// The navigation bar of the app's main screens: opaque, without a background picture and tinted
// with the navigation red (Globals::colourD95b43()). The place card and the gallery make the
// shared bar translucent, so each of these screens sets it again as it appears.
// Thread contract: main thread only.
#pragma once

#include "platform/uikit/UIViewController.h"

// Sets up the bar of the navigation controller that holds `screen`; nothing outside one.
void showOpaqueNavigationBar(platform::UIViewController& screen);
