// The readers of the screen walk (ScreenElements.h), one kind of view each, and what they
// share. Internal to the device: ScreenElements.cpp walks the view tree and hands each view to
// the readers of ControlElements.cpp, TableElements.cpp and MapElements.cpp.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/device/ScreenElements.h"
#include "platform/uikit/CGGeometry.h"

namespace platform {

class SKCalloutView;
class SKMapView;
class UIButton;
class UILabel;
class UIScrollView;
class UITableView;

namespace screen_walk {

// Where the walk stands at a view: the nesting for the dump, the presentation layer, whether
// a person can see the view (and why not), and the area of the window that still shows
// (window coordinates: the window's bounds cut by every ancestor that clips).
struct Place {
  int depth = 0;
  int layer = 0;
  bool visible = true;
  std::string why;
  std::string side;  // not visible as it lies beyond a scroll view's bounds: where ("below", …)
  CGRect shown;
  std::string shownBy;          // what cuts `shown` last: "the window" or a clipping ancestor
  bool shownByScrolls = false;  // that ancestor is a scroll view that scrolls
};

// Appends an element at the place; returns its index in `out` (a reference would not survive
// the next append).
size_t add(std::vector<ScreenElement>& out, ScreenElement::Kind kind, const Place& place,
           std::shared_ptr<UIView> view);

// The text a label shows, icons by their names (IconNames.h).
std::string labelText(const UILabel& label);
// The text a button shows: its styled title, else its title, else the texts of the visible
// labels inside it joined with " "; icons by their names.
std::string buttonText(const UIButton& button);
// The first text a view shows: its own (label, button) or its first visible descendant's.
std::string firstText(const UIView& view);

// Reads a control (label, button, switch, text field or view, segmented control, tab bar,
// progress bar, activity indicator); returns whether the view was one. A control's subviews are
// part of it, except a label's.
bool readControl(UIView& view, const Place& place, std::vector<ScreenElement>& out);
// The texts a row's cell shows: its labels', then its controls' (a button's title, …).
std::vector<std::string> cellTexts(UIView& cell);
// Reads a table: the table, its section titles and visible rows with what they hold, and lines
// for the rows above and below the visible area.
void readTable(UITableView& table, const Place& place, std::vector<ScreenElement>& out);
// Reads a map of the map kit: its region, pins and picture (MapElements.cpp).
void readMap(SKMapView& map, const Place& place, std::vector<ScreenElement>& out);
// Reads a callout: its title, subtitle and picture, and its right button on its line.
void readCallout(SKCalloutView& callout, const Place& place, std::vector<ScreenElement>& out);
// The line for content beyond a scroll view's edges, if any (appended after its subviews).
void readScrollEdges(UIScrollView& scrollView, const Place& place, std::vector<ScreenElement>& out);

}  // namespace screen_walk
}  // namespace platform
