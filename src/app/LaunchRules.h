// The small decisions of launching: the interface language, the first screen and the
// orientations the main window allows.
//
// Thread contract: pure functions, except firstScreen, which asks the subscription state
// (main thread).
#pragma once

#include <string>

// The language launch leaves the localisation helper in: "es" stays, anything else becomes "en".
std::string launchLanguage(const std::string& currentLanguage);

enum class FirstScreen {
  walkthrough,  // no guide is ready: obtain one
  invitation,   // the SMS-subscription invitation is due
  mainInterface,
};

// The screen launch (or a guide becoming ready) shows: the walkthrough without a ready guide,
// else the invitation when it is due, else the main interface.
FirstScreen firstScreen(bool databaseReady);
// The same for a guide that is ready: the invitation when it is due, else the main interface.
FirstScreen screenAfterDatabaseReady();

// Interface orientation masks.
inline constexpr int kOrientationMaskPortrait = 2;
inline constexpr int kOrientationMaskAllButUpsideDown = 26;

// The orientations for a window: portrait only, except the app's main window while rotation is
// allowed (the picture gallery is shown).
int supportedOrientations(bool isMainWindow, bool allowRotation);
