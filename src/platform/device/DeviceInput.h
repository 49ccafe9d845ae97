// What a person does to the simulated device: taps, swipes, shakes, going back, and answering a
// message composer or an alert.
//
// Each input acts on the key window the way a finger would, through UserInput (which checks
// that a person could do it and runs the main queue until idle afterwards; it does not move
// the clock). Elements are found by the text they show (ScreenElements.h): a button (a row's
// "Delete" button too), bar button, back button, table row (by any of its texts or all of them
// joined with " | "), alert action, text field (by its text or placeholder), segment, tab or
// label; a switch by the texts of its row or the label beside it. A text names what shows it
// exactly, else what contains it, else the same ignoring case and accents (TextMatch.h); what a
// person can see comes first. When several match, the one on the top-most layer (what is
// presented last) wins, then the first in reading order. An input a person could not perform is
// refused and says why: nothing shows the text (or where it lies: "\"Menu\" is below: swipe
// up", for a row of a list on the screen or content beyond a scroll view's edge), the element
// is hidden, transparent, outside the window, covered, disabled or takes no touches.
// Thread contract: main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/services/MFMessageComposeViewController.h"
#include "platform/services/SKMapView.h"
#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

// What became of an input: done, or refused; the message says what happened or why not.
struct InputOutcome {
  bool done = false;
  std::string message;

  explicit operator bool() const { return done; }
};

class DeviceInput final {
 public:
  DeviceInput() = delete;

  // Taps the element that shows `text`. A tap on a row goes to the row, not to a switch in it
  // (the answer then says how to flip the switch). A section header takes no tap: the refusal
  // says so and names the first of its rows on the screen.
  static InputOutcome tap(const std::string& text);
  // Whether what `text` names first is part of the screen's frame, which no work of the app fills
  // in: a navigation bar's button or back button, a tab of a tab bar.
  static bool namesTheFrame(const std::string& text);
  // What an input aims at: the elements a text names (a tap, a swipe across them, …), the front
  // table (a row by its number) or the front map (a pin).
  enum class Aim { named, frontTable, frontMap };
  // Whether what an input aims at now lies within one of `fills`, the areas of the screen that
  // work under way fills (WorkUnderWay.h: views' addresses, nullptr for the whole screen): a
  // view there, or inside one. What lies elsewhere (a side menu's row over a map whose pins come,
  // a button beside a list) that work does not change. Nothing found lies nowhere.
  static bool aimsWithin(Aim aim, const std::string& text, const std::vector<const void*>& fills);
  // Double-taps the element that shows `text` (else the first whose text contains it), at its
  // middle: a zooming picture ("picture WxH") zooms in or back.
  static InputOutcome doubleTap(const std::string& text);
  // The person turns the device; the screen follows when the app allows that orientation.
  static InputOutcome rotate(UIInterfaceOrientation orientation);
  // Flips the switch named `caption` (its row's texts or the label beside it; else the first
  // whose name contains it).
  static InputOutcome toggle(const std::string& caption);
  // Taps the red minus of the row that shows `text` in an editing table: the row then shows its
  // "Delete" button. A row of a list in an editing mode of its own (the table itself not
  // editing) has its minus as a button titled "−" in the row: that button is tapped.
  static InputOutcome tapDeleteControl(const std::string& text);
  // Taps whatever a finger meets at the point of the window (the deepest visible view that
  // takes touches).
  static InputOutcome tapAt(CGPoint point);
  // Taps the row of the top-most visible table (scrolled into view first).
  static InputOutcome tapRow(int section, int row);
  // Holds a finger on the element that shows `text` (a long press).
  static InputOutcome hold(const std::string& text);
  // Taps the title of the top-most section index that shows it: the table scrolls to the
  // section.
  static InputOutcome tapIndexTitle(const std::string& title);
  // Swipes across the element that shows `text`, or at a point of the window: as UserInput
  // delivers a swipe (recognisers, then swipe-to-delete on a row, then a flick of the scroll
  // view around).
  static InputOutcome swipe(const std::string& text, UISwipeGestureRecognizerDirection direction);
  static InputOutcome swipeAt(CGPoint point, UISwipeGestureRecognizerDirection direction);
  static InputOutcome shake();
  // The person walks: the device's known position becomes (latitude, longitude), which the
  // location services report to their users.
  static InputOutcome moveTo(double latitude, double longitude);
  // Taps the back button of the top-most navigation bar that shows one.
  static InputOutcome back();
  // Sends, cancels or fails the message in the composer on screen.
  static InputOutcome answerComposer(MessageComposeResult result);
  // Taps the action of the alert on screen.
  static InputOutcome answerAlert(const std::string& actionTitle);

  // Types on the keyboard into the text field or view being edited.
  static InputOutcome type(const std::string& text);
  // Types into the text field or view that shows `target` (its text or placeholder), focusing
  // it first.
  static InputOutcome typeInto(const std::string& target, const std::string& text);
  // The keyboard's return key on the text field or view being edited.
  static InputOutcome pressReturn();
  // The keyboard's delete key on the text field being edited: removes the last character.
  static InputOutcome deleteBackward();
  // The clear button of the text field being edited (else of the front field with text).
  static InputOutcome clear();

  // --- Maps (MapInput.cpp): the top-most map on the screen.
  // Taps the pin of the place named `text` (MapPinNames.h, matched as TextMatch.h says; a whole
  // number is first taken as a place's identifier); the answer names the place. Refused when no
  // pin is named so, or when none of them lies within the visible region. `lookBeyondTheView`
  // false: the pins outside the view are not looked at to say so (the refusal is then that no
  // pin is named so), as when the map's pins are still coming and the refusal is for now.
  static InputOutcome choosePin(const std::string& text, bool lookBeyondTheView = true);
  // Taps the map itself where it shows nothing (MapPicture.h, bareSpot), as a finger beside the
  // pins does: an open callout closes. The map element reads "map" for `tap map`.
  static InputOutcome tapMap(SKMapView& map);
  // Pinches the map one zoom level in or out, around its centre; at the map's closest or widest
  // zoom nothing changes and the answer says so.
  static InputOutcome zoomMap(bool in);

 private:
  // A swipe on a map drags it by half its size: the region moves the other way.
  static InputOutcome panMap(SKMapView& map, UISwipeGestureRecognizerDirection direction);
  static SKMapView* enclosingMap(UIView* view);
};

}  // namespace platform
