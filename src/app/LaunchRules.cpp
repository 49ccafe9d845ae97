/*
 * Makes the launch choices: the interface language, the first screen and the orientations a window
 * allows.
 */
#include "app/LaunchRules.h"

#include "app/Subscription.h"

std::string launchLanguage(const std::string& currentLanguage) {
  return currentLanguage == "es" ? "es" : "en";
}

FirstScreen firstScreen(bool databaseReady) {
  return databaseReady ? screenAfterDatabaseReady() : FirstScreen::walkthrough;
}

FirstScreen screenAfterDatabaseReady() {
  return Subscription::invitationDue() ? FirstScreen::invitation : FirstScreen::mainInterface;
}

int supportedOrientations(bool isMainWindow, bool allowRotation) {
  // Rotation needs both conditions: any other window, or the main one with rotation off, gets
  // portrait only.
  return isMainWindow && allowRotation ? kOrientationMaskAllButUpsideDown
                                       : kOrientationMaskPortrait;
}
