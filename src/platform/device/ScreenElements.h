// What a person sees on the screen, element by element, in reading order.
//
// The walk behind the screen dump and the device's inputs: it goes through the window's view
// tree (root controller's view first, then what is presented over it, in stacking order) and
// lists the screens (controllers' root views), navigation bars with their buttons, labels,
// buttons, switches, text fields and views, segmented controls and tab bars with their
// segments and tabs, progress bars, activity indicators, tables with their visible rows,
// alerts with their actions and message composers. Labels and button titles give their plain
// text, so styled text reads as its characters and icon-font glyphs as their letters; a button
// without a title reads as the labels inside it.
// Around a presented sheet, a dimmed background that takes taps (a view of the presentation of
// its own, translucent, with a tap recogniser) is listed before the sheet as "dimmed background".
// A table lists its section index titles (dimmed while the index colour is translucent), and
// after its rows what its background view shows (such as an empty list's hint); the
// edit menu, while it shows, lists its items over everything else. The top item's title view of
// a navigation bar (a button, a search field) is read after the bar's buttons.
// A table row reads as the texts of its labels, its accessory (a checkmark, a disclosure
// indicator), whether it is selected, and the controls inside it (buttons, switches, text
// fields, progress bars), the red minus of an editing table and the "Delete" button that minus or a
// swipe shows: those follow the row as elements of their own marked `inRow`, so that a tap reaches
// them rather than the row. A switch is named by the texts of its row, or by a label beside it
// (`caption`). Rows outside a table's visible area and content outside a scroll view's bounds
// are not listed: a line says how many rows (or that more content) lie above or below.
// Elements a person cannot see are listed too, marked not visible, with the reason: a hidden or
// transparent view or ancestor; a view that lies outside the window or outside the bounds of
// an ancestor that clips (a scroll view); a view wholly covered by a later view in stacking
// order that a person would take for a card (a screen's view, or a view with an opaque
// background). The dump leaves them out and an input that names one is refused with the
// reason. The reason for what a hidden navigation bar holds names what a person taps to bring
// the bar back, when the screen under it has a view that takes single taps (such as a picture
// that shows and hides its bars): "the navigation bar is hidden: tap picture to show it".
//
// Adding a control: a Kind below, a reader in ControlElements.cpp (or TableElements.cpp for
// what shows in rows), its line in ScreenDump.cpp, its name in describe() and its answer to
// isTappable(); the switches over Kind have no default, so the compiler lists every place.
// Ownership: elements hold shared pointers to what they describe; they are meant to be used at
// once (an input changes the screen).
// Not modelled: partial cover, transforms other than those of the view conversion, drawing.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

struct ScreenElement {
  enum class Kind {
    screen,         // a controller's root view: text = its title
    navigationBar,  // text = the title; note = "bar COLOUR" for a background of one colour
    backButton,     // text = the back button's title
    barButton,      // text = the item's title or its custom view's text
    label,
    button,
    toggle,    // a switch: note "on"/"off" ("disabled" when so); caption = what names it
    progress,  // note: "50%", or "indeterminate" while a view moves over the bar
    activity,
    table,
    section,             // a section header with a title
    row,                 // text = the row's texts joined with " | "
    deleteControl,       // the red minus of a row of an editing table: text and texts = the row's
    deleteConfirmation,  // the "Delete" button of a row
    offscreen,           // content beyond a table's or scroll view's edges: text says what
    alert,               // text = title, note = message
    alertAction,
    composer,   // a message composer: text = body, note = recipients
    textField,  // text = its text; note = "placeholder" when it shows its placeholder
    textView,
    segment,  // one segment of a segmented control: note "selected" when so
    tab,      // one tab of a tab bar: note "selected" when so
    map,      // a map: text = its region, note = its pins and position; picture = its grid
    callout,  // a map's callout: text = title, caption = subtitle, note "picture" when it has one
    indexTitle,  // one title of a table's section index: note "dimmed" while the index is
    menuItem,    // one item of the edit menu showing over the screen
    zoomView,    // a scroll view that zooms: text = "picture WxH" (what it zooms), note = "zoom N%"
    shareSheet,  // a share sheet: text = its items joined with " | ", texts = each item
    shareAction,  // an action of the share sheet: "Copy" or "Cancel"
    backdrop,     // the dimmed screen around a presented sheet that takes a tap (it closes the
                  // sheet): text = "dimmed background"
  };

  Kind kind = Kind::label;
  int depth = 0;  // nesting of screens, for the dump's indentation
  int layer = 0;  // 0 for the window's root; each presentation on top adds one
  std::string text;
  std::string note;     // state shown after the text ("disabled", "on", "50%", …)
  std::string caption;  // switches: the text that names them; callouts: the subtitle
  bool inRow = false;   // part of the row (or callout) listed before it
  bool visible = true;
  std::string whyNotVisible;  // when not visible
  // When not visible because it lies beyond the bounds of a scroll view that scrolls: where
  // ("below", "above", "to the right of", "to the left of"), so that a swipe brings it in.
  std::string offscreenSide;

  std::shared_ptr<UIView> view;                  // the element's view (rows: the cell)
  std::shared_ptr<UIViewController> controller;  // screen, alert, composer, bar owner
  std::shared_ptr<UIBarButtonItem> item;         // bar buttons
  std::shared_ptr<UITableView> table;            // rows, their parts, sections
  NSIndexPath indexPath;                         // rows and their parts
  int index = 0;                                 // segments and tabs
  std::vector<std::string> texts;    // rows: each text of the row; buttons: each line of a
                                     // title of several lines
  std::vector<std::string> picture;  // maps: the lines of the grid (MapPicture.h)
};

// Whether a person can tap the element by its text: controls, bar and back buttons, rows, a
// row's "Delete" button, alert actions, labels, text fields and views, segments, tabs and edit
// menu items. (A switch is flipped by its caption, a delete control by its row and an index
// title by its own command: see the device's inputs.)
bool isTappable(const ScreenElement& element);

// The element as messages name it: "button \"OK\"", "row [0,1] \"Casa Pepe | Calle 1\"", …
std::string describe(const ScreenElement& element);

// The elements of the window, in reading and stacking order.
std::vector<ScreenElement> screenElements(UIWindow& window);

}  // namespace platform
