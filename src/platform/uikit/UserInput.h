// Simulated user input: what a person's finger (and hand) can do to the screen.
//
// Test-only driver of the user-interface stand-in (the device stand-in builds its input
// commands on it). Each input first checks that a user could perform it and throws
// InputRefused with the reason otherwise: the target must be in the key window, visible (no
// hidden or transparent ancestor), take user interaction (it and its ancestors), not be
// covered by a controller presented on top, and be enabled (controls, bar button items,
// alert actions). Then it delivers the input the way the platform does and runs the main queue
// until idle (it does not move the clock: animations and transitions complete when the test
// advances it).
// - tap: gesture recognisers of the view and its ancestors that recognise a single tap
//   (honouring requireGestureRecognizerToFail and the delegates) take it; otherwise a control
//   performs its tap (touch down, touch up inside; a switch flips and sends value changed);
//   otherwise an editable text view starts editing; otherwise a tap inside a table cell
//   selects the row. Returns whether anything handled it.
// - doubleTap, longPress, swipe: delivered to the recognisers that recognise them. A swipe no
//   recogniser takes goes on as the finger's movement would: across a table row to the left it
//   shows the row's "Delete" button where the table offers swipe-to-delete (to the right it
//   hides that button again); otherwise the nearest scroll view around the view that scrolls
//   in the swipe's direction (up and down: content taller than the view; left and right:
//   wider) moves by about a screen, as a flick does: 80% of its visible height or width, a
//   page when it pages, never past its content. A swipe up shows what lies below. A swipe over
//   a view that takes no touches (a label) goes to the nearest view around it that does.
// Every gesture touches the middle of its view, or for a double tap the point it names (in the
// view's coordinates); the recognisers report that point (locationInView).
// - tapRow: selects a table row as a user does (the table scrolls it into view first).
// - tapDeleteControl, tapDeleteConfirmation: the red minus of a row of an editing table, and
//   the "Delete" button it (or a swipe) shows (UITableView.h).
// - tapBackButton, tapBarButtonItem: the navigation bar of the top controller; an item with a
//   view of its own (a custom view, which the bar shows) takes the tap in that view.
// - tapAlertAction: an action of the alert on screen, by title.
// - scroll: drags a scroll view to an offset.
// - typeText, deleteBackward, pressReturn, clearText, pasteText: the keyboard (and the edit
//   menu's Paste) on a text field or view (a tap focuses it first when it is not editing), one
//   user-perceived character a key (a paste is one change); the clear button only while the
//   field shows it.
// - tapSegment, tapTab, tapMenuItem, finishActivity: segmented controls, tab bars, the edit
//   menu and the share sheet.
// - shake: a shake motion to the key window's first responder.
// - rotate: turns the device.
// Thread contract: main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

namespace platform {

class UIView;
class UITableView;
class UIScrollView;
class UIBarButtonItem;
class UINavigationController;
class UIAlertController;
class UITextField;
class UITextView;
class UISegmentedControl;
class UITabBarController;
class UIActivityViewController;

class UserInput final {
 public:
  static bool tap(UIView& view);
  static bool doubleTap(UIView& view, std::optional<CGPoint> point = std::nullopt);
  static bool longPress(UIView& view, double seconds = 1.0);
  static bool swipe(UIView& view, UISwipeGestureRecognizerDirection direction);
  static void tapRow(UITableView& table, const NSIndexPath& indexPath);
  static void tapDeleteControl(UITableView& table, const NSIndexPath& indexPath);
  static void tapDeleteConfirmation(UITableView& table);
  // Taps an entry of the table's section index: the table scrolls to the section the data
  // source names.
  static void tapSectionIndex(UITableView& table, const std::string& title);
  static void scroll(UIScrollView& scrollView, CGPoint offset);
  static void tapBackButton(UINavigationController& navigationController);
  // The item must show in the navigation bar of the controller on top of its navigation
  // controller, or be the controller's own item when it has no navigation controller.
  static void tapBarButtonItem(UIViewController& controller, UIBarButtonItem& item);
  static void tapAlertAction(UIAlertController& alert, const std::string& title);
  // Types the text character by character; returns how many characters were accepted.
  static size_t typeText(UITextField& field, const std::string& text);
  static size_t typeText(UITextView& view, const std::string& text);
  // The delete key: removes the last user-perceived character; returns whether the field took
  // the change (false also for an empty text).
  static bool deleteBackward(UITextField& field);
  static void pressReturn(UITextField& field);
  static void pressReturn(UITextView& view);
  // Pastes the text at the end as one change (line breaks and all); returns whether the view
  // accepted it.
  static bool pasteText(UITextView& view, const std::string& text);
  static void clearText(UITextField& field);
  static void tapSegment(UISegmentedControl& control, int index);
  static void tapTab(UITabBarController& controller, int index);
  static void tapMenuItem(const std::string& title);
  static void finishActivity(UIActivityViewController& sheet,
                             std::optional<std::string> activityType, bool completed);
  static void shake();
  static void rotate(UIInterfaceOrientation orientation);

  // Why a user could not touch the view now ("" when they could).
  static std::string whyNotTouchable(const UIView& view);

 private:
  // What a tap does once a person could make it.
  static bool deliverTap(UIView& view);
};

}  // namespace platform
