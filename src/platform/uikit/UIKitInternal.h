// Hooks between the parts of the user-interface stand-in. Not for the app's code.
// Thread contract: main thread only.
#pragma once

#include <string>

namespace platform {

class UIView;
class UIViewController;

namespace uikit_internal {

// Records a change of an animatable property when an animation block is open; otherwise does
// nothing.
void noteAnimatableChange(UIView& view, const char* property, const std::string& from,
                          const std::string& to);
// Whether noteAnimatableChange records anything now (so that callers describe the values only
// when it does).
bool recordingAnimatableChanges();
// The view (and its subtree) left its window: its running animations end unfinished.
void viewLeftWindow(UIView& view);
// The layer's animations were removed.
void removeAnimationsOfView(UIView& view);
// Animated controller transitions ignore user input while they run, as on the platform.
void beginIgnoringInteractionEvents();
void endIgnoringInteractionEvents();
bool isIgnoringInteractionEvents();
// A controller's root view entered (inWindow) or left a window.
void rootViewMovedWindow(UIViewController& controller, bool inWindow);

}  // namespace uikit_internal
}  // namespace platform
