// What a person sees on the screen, element by element, in reading order.
//
// The walk behind the screen dump and the device's inputs: it goes through the window's view
// tree (root controller's view first, then what is presented over it, in stacking order) and
// lists the screens (controllers' root views), navigation bars with their buttons, labels,
// buttons, switches, text fields and views, segmented controls and tab bars with their
// segments and tabs, progress bars, activity indicators, tables with their visible rows,
// alerts with their actions and message composers. Labels and button titles give their plain
// text, so styled text reads as its characters and icon-font glyphs as their letters.
// Elements a person cannot see (a hidden or transparent view or ancestor, a view covered by a
// later sibling screen or opaque view that contains it) are listed too, marked not visible:
// the dump leaves them out and an input that names one is refused with the reason.
// Ownership: elements hold shared pointers to what they describe; they are meant to be used at
// once (an input changes the screen).
// Not modelled: clipping, off-screen positions, overlap other than full cover by a sibling.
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
    navigationBar,  // text = the title
    backButton,     // text = the back button's title
    barButton,      // text = the item's title or its custom view's text
    label,
    button,
    toggle,  // a switch: note "on"/"off"
    progress,
    activity,
    table,
    section,  // a section header with a title
    row,      // text = the row's texts joined with " | "
    alert,    // text = title, note = message
    alertAction,
    composer,   // a message composer: text = body, note = recipients
    textField,  // text = its text; note = "placeholder" when it shows its placeholder
    textView,
    segment,  // one segment of a segmented control: note "selected" when so
    tab,      // one tab of a tab bar: note "selected" when so
  };

  Kind kind = Kind::label;
  int depth = 0;  // nesting of screens, for the dump's indentation
  int layer = 0;  // 0 for the window's root; each presentation on top adds one
  std::string text;
  std::string note;  // state shown after the text ("disabled", "on", "50%", …)
  bool visible = true;
  std::string whyNotVisible;  // when not visible

  std::shared_ptr<UIView> view;                  // the element's view (rows: the cell)
  std::shared_ptr<UIViewController> controller;  // screen, alert, composer, bar owner
  std::shared_ptr<UIBarButtonItem> item;         // bar buttons
  std::shared_ptr<UITableView> table;            // rows and sections
  NSIndexPath indexPath;                         // rows
  int index = 0;                                 // segments and tabs
  std::vector<std::string> texts;                // rows: each text of the row
};

// Whether a person can tap the element: controls, bar and back buttons, rows, alert actions,
// labels, text fields and views, segments and tabs.
bool isTappable(const ScreenElement& element);

// The elements of the window, in reading and stacking order.
std::vector<ScreenElement> screenElements(UIWindow& window);

}  // namespace platform
