/*
 * Builds the platform launch options (the app's own window class and the stored
 * background-transfer identifiers) and hands them, with the delegate, to the shared application.
 */
#include "app/AppLaunch.h"

#include "app/AppDelegate.h"
#include "app/ZarbutoWindow.h"
#include "platform/services/BackgroundTransferStore.h"

platform::UIApplicationMainOptions appLaunchOptions() {
  platform::UIApplicationMainOptions options;
  options.makeWindow = [](platform::CGRect frame) {
    return std::make_shared<ZarbutoWindow>(frame);
  };
  options.backgroundSessionEvents = platform::BackgroundTransferStore::storedIdentifiers();
  return options;
}

void launchApp(std::shared_ptr<AppDelegate> delegate) {
  // A null delegate is replaced, so the application always receives one.
  if (!delegate) delegate = std::make_shared<AppDelegate>();
  platform::UIApplication::sharedApplication().launch(std::move(delegate), appLaunchOptions());
}
