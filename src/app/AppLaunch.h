// How the process entry launches the app: the platform's launch options the app gives, and the
// launch itself with the app's delegate. The update machinery (a later layer) is installed by
// the caller first.
// Thread contract: main thread only.
// Ownership: the platform's application keeps the delegate it is given.
#pragma once

#include <memory>

#include "platform/uikit/UIApplication.h"

class AppDelegate;

// The app's window (ZarbutoWindow), and the events of background transfers an earlier run left
// going without the app: the system hands them over at launch.
platform::UIApplicationMainOptions appLaunchOptions();

// Launches the app with `delegate` (a new AppDelegate when none is given) and the options above.
void launchApp(std::shared_ptr<AppDelegate> delegate = nullptr);
