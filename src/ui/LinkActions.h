// The actions of campaigns, and the fortune overlay they can show.
//
// handleLinkAction performs a campaign's action by its `type` (compared exactly) with its
// `value`:
// - "email": opens "mailto:" + the address + "?subject=" + the localised "adv_email_subject"
//   of the current language; address (trimmed of surrounding blanks) and subject are
//   percent-encoded (UTF-8), so accents, spaces, "&" or "#" never break or change the address;
// - "url": opens the value when it is a valid URL;
// - "call": opens "tel:" + the dialable characters of the value (digits, "*", "#" written
//   "%23", and a leading "+"), so a number written with blanks or dashes still dials;
// - "tip": shows the value in the fortune overlay, presented from the parent of the given
//   controller (nothing without a controller or a parent);
// - any other kind: nothing.
// A link that cannot be formed prints one console line and opens nothing. Opening goes through
// UIApplication::openURL, whose answer is not examined.
// Thread contract: main thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/Ad.h"
#include "platform/foundation/NSURL.h"
#include "platform/uikit/UIViewController.h"

// The address a campaign of kind "email", "url" or "call" opens; nothing for other kinds and
// for values that form no valid address.
std::optional<platform::NSURL> linkActionURL(const Ad& ad);

// Performs the campaign's action (see the header comment). `controller` is the screen that
// shows the campaign, or nullptr.
void handleLinkAction(const Ad& ad, platform::UIViewController* controller);

// Shows `text` in the fortune overlay, presented (animated, custom style, over a dimming layer
// of "#7f1616dd") from `controller`. The overlay comes from the storyboard that holds it, so it
// shows from every screen. Nothing happens without a controller, without the overlay's scene,
// or while an overlay instance reports itself visible.
void presentFortunes(platform::UIViewController* controller, const std::string& text);

// The characters of a phone number a "tel:" address keeps: digits, "*" and "#", and "+" when it
// comes before every digit.
std::string dialableNumber(std::string_view text);
