/*
 * Carries out the session's inputs (tap, hold, swipe, toggle, typing, back, alert and composer
 * answers, and more) as touches on the key window's views. Inputs that name an element collect
 * candidates from the screen walk through find and findNamed, top-most layer first, then firstDone
 * tries them in order. Candidates that cannot be reached become refusals that give the reason or
 * the swipe that brings them into view. When no element matches, notShown and whereBeyond look
 * past the visible rows of lists on the screen to say which way to swipe. The inputs answer with
 * an InputOutcome, and an InputRefused thrown while acting becomes a refusal message.
 */
#include "platform/device/DeviceInput.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/device/ScreenElements.h"
#include "platform/device/ScreenWalk.h"
#include "platform/device/TextMatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/SKPositionerService.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UserInput.h"

namespace platform {

namespace {

using Kind = ScreenElement::Kind;

// The first member of InputOutcome tells whether the input took place; the message says what
// happened, or why it did not.
InputOutcome done(std::string message) {
  return {true, std::move(message)};
}
// Builds the not-done outcome; its message is the whole answer the session prints.
InputOutcome refused(std::string message) {
  return {false, std::move(message)};
}

// The title of the minus button of a row in a list's own editing mode.
constexpr const char* kMinusSign = "\u2212";

// The elements of the key window that satisfy `wanted`, top-most layer first, each layer in
// reading order. Empty without a key window.
std::vector<ScreenElement> find(const std::function<bool(const ScreenElement&)>& wanted) {
  // The stable sort puts higher layers first but keeps the walk's reading order inside each layer,
  // so the first candidate is the top-most and earliest one.
  UIWindow* window = UIApplication::sharedApplication().keyWindow();
  if (!window) return {};
  std::vector<ScreenElement> found;
  for (auto& e : screenElements(*window)) {
    if (wanted(e)) found.push_back(std::move(e));
  }
  std::stable_sort(found.begin(), found.end(), [](const ScreenElement& a, const ScreenElement& b) {
    return a.layer > b.layer;
  });
  return found;
}

// The texts that name an element: its text and each of its texts.
std::vector<std::string> namesOf(const ScreenElement& e) {
  // The full text comes first, then each separate line, so an icon-over-word button can be named
  // by "Menu" alone.
  std::vector<std::string> names{e.text};
  names.insert(names.end(), e.texts.begin(), e.texts.end());
  return names;
}

using NamesOf = std::function<std::vector<std::string>(const ScreenElement&)>;

// The elements that satisfy `wanted` and that `text` names (TextMatch.h): the visible ones of
// the first stage that names any; when no visible one is named, the others of the first stage
// that names any, so that an input says why a person cannot reach them.
std::vector<ScreenElement> findNamed(const std::string& text,
                                     const std::function<bool(const ScreenElement&)>& wanted,
                                     const NamesOf& names = namesOf) {
  // Visible elements win over invisible ones at every stage: a visible element that matches only
  // at a loose stage is chosen before an invisible one that matches exactly. Empty names are
  // skipped, so an element whose text is empty can still be named through one of its texts.
  const std::vector<ScreenElement> all = find(wanted);
  const TextMatcher matcher(text);
  auto named = [&](const ScreenElement& e, MatchStage stage) {
    for (const std::string& name : names(e)) {
      if (!name.empty() && matcher.matches(name, stage)) return true;
    }
    return false;
  };
  for (const bool visible : {true, false}) {
    for (const MatchStage stage : kMatchStages) {
      std::vector<ScreenElement> found;
      for (const ScreenElement& e : all) {
        if (e.visible == visible && named(e, stage)) found.push_back(e);
      }
      if (!found.empty()) return found;
    }
  }
  return {};
}

// Rows of a list looked at beyond its visible ones, on each side, to say where a text lies.
constexpr int kRowsLookedAt = 200;

// The rows of the table on one side of its visible rows, nearest first, at most kRowsLookedAt.
std::vector<NSIndexPath> rowsBeyond(UITableView& table, const std::vector<NSIndexPath>& visible,
                                    bool below) {
  // Steps one row at a time away from the visible rows, crossing sections and skipping empty ones.
  // Going down from (0,4), where section 0 has 5 rows, section 1 has none and section 2 has 3, the
  // next row is (2,0). It stops at either end of the table or after kRowsLookedAt rows, and
  // returns nothing when no row is visible.
  std::vector<NSIndexPath> rows;
  if (visible.empty()) return rows;
  NSIndexPath at = below ? visible.back() : visible.front();
  while (int(rows.size()) < kRowsLookedAt) {
    if (below) {
      ++at.row;
      while (at.section < table.numberOfSections() &&
             at.row >= table.numberOfRowsInSection(at.section)) {
        ++at.section;
        at.row = 0;
      }
      if (at.section >= table.numberOfSections()) break;
    } else {
      --at.row;
      while (at.row < 0 && at.section > 0) {
        --at.section;
        at.row = table.numberOfRowsInSection(at.section) - 1;
      }
      if (at.row < 0) break;
    }
    rows.push_back(at);
  }
  return rows;
}

// Where a text that nothing on the screen shows lies, when a list on the screen holds it beyond
// its visible rows: "\"Menu\" is below: swipe up".
std::optional<std::string> whereBeyond(const std::string& text) {
  // Gathers the cell texts of every visible table that has a data source, below first and then
  // above, nearest first. Matching runs stage by stage over all of them, so a strict match
  // anywhere beats a looser one in a nearer row.
  struct Beyond {
    std::string text;
    bool below;
  };
  std::vector<Beyond> beyond;
  for (const ScreenElement& e : find([](const ScreenElement& e) {
         return e.kind == Kind::table && e.visible && e.table && e.table->dataSource();
       })) {
    UITableView& table = *e.table;
    const std::vector<NSIndexPath> visible = table.indexPathsForVisibleRows();
    for (const bool below : {true, false}) {
      for (const NSIndexPath& path : rowsBeyond(table, visible, below)) {
        auto cell = table.probeCellForRowAtIndexPath(path);
        if (!cell) continue;
        for (std::string& shown : screen_walk::cellTexts(*cell))
          beyond.push_back({std::move(shown), below});
      }
    }
  }
  const TextMatcher matcher(text);
  for (const MatchStage stage : kMatchStages) {
    for (const Beyond& b : beyond) {
      if (!matcher.matches(b.text, stage)) continue;
      return debugForm(b.text) + (b.below ? " is below: swipe up" : " is above: swipe down");
    }
  }
  return std::nullopt;
}

// Falls back to a plain "nothing on the screen shows" when no list holds the text beyond its
// visible rows.
std::string notShown(const std::string& text) {
  return whereBeyond(text).value_or("nothing on the screen shows " + debugForm(text));
}

// When `text` names a section header on the screen, which takes no tap: says so, and which of
// its rows a tap reaches.
std::optional<std::string> headerRefusal(const std::string& text) {
  // Only visible headers are named here. The suggested row is the first visible row of the same
  // table and section that has texts, named by its first text.
  const std::vector<ScreenElement> headers =
      findNamed(text, [](const ScreenElement& e) { return e.kind == Kind::section && e.visible; });
  if (headers.empty()) return std::nullopt;
  const ScreenElement& header = headers.front();
  std::string refusal = describe(header) + " is a header and takes no tap; its rows do";
  const std::vector<ScreenElement> rows = find([&](const ScreenElement& e) {
    return e.kind == Kind::row && e.visible && e.table == header.table &&
           e.indexPath.section == header.indexPath.section && !e.texts.empty();
  });
  if (!rows.empty()) refusal += ": tap " + debugForm(rows.front().texts.front());
  return refusal;
}

// What brings an element that lies beyond a scroll view's bounds into view.
std::string swipeTowards(const std::string& side) {
  // Maps the side an element lies on to the swipe that scrolls it in. Any side other than the
  // three named, such as "to the left of", gives "swipe right".
  if (side == "below") return "swipe up";
  if (side == "above") return "swipe down";
  if (side == "to the right of") return "swipe left";
  return "swipe right";
}

// Runs the action on each candidate in turn until one is done; otherwise the first refusal.
// `verb` names the input in refusals ("tap", "hold", …).
InputOutcome firstDone(const std::vector<ScreenElement>& candidates, const std::string& verb,
                       const std::function<InputOutcome(const ScreenElement&)>& act) {
  // Callers pass a non-empty list, since the last line reads the first refusal. An element off one
  // side of its scroll view is refused with the swipe that reaches it. Another invisible element
  // is refused with its reason. Only visible elements reach the action.
  std::optional<InputOutcome> firstRefusal;
  for (const ScreenElement& e : candidates) {
    InputOutcome outcome;
    if (!e.visible && !e.offscreenSide.empty()) {
      // Trims " of" from the horizontal sides: "to the right of" becomes "to the right", so the
      // refusal reads "… is to the right: swipe left".
      const std::string where =
          e.offscreenSide == "below" || e.offscreenSide == "above"
              ? e.offscreenSide
              : e.offscreenSide.substr(0, e.offscreenSide.size() - 3);  // "to the right"
      outcome = refused(verb + " refused: " + describe(e) + " is " + where + ": " +
                        swipeTowards(e.offscreenSide));
    } else if (!e.visible) {
      outcome = refused(verb + " on " + describe(e) + " refused: " + e.whyNotVisible);
    } else {
      try {
        outcome = act(e);
      } catch (const InputRefused& refusal) {
        outcome = refused(refusal.what());
      }
    }
    if (outcome.done) return outcome;
    if (!firstRefusal) firstRefusal = outcome;
  }
  return *firstRefusal;
}

// The deepest view at the point (window coordinates) that a finger meets: visible, taking
// touches, the last added first.
UIView* hit(UIView& view, CGPoint point) {
  // A hidden, nearly transparent or touch-refusing view blocks its whole subtree. The frame is
  // taken in window coordinates, and subviews are tried last first because later ones lie on top.
  // A subview that sticks out of its parent's frame is never reached.
  if (view.isHidden() || view.alpha() < 0.01 || !view.isUserInteractionEnabled()) return nullptr;
  const CGRect frame = view.convertRect(view.bounds(), nullptr);
  if (!frame.containsPoint(point)) return nullptr;
  const auto& subviews = view.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (UIView* found = hit(**it, point)) return found;
  }
  return &view;
}

// The view inside the row's cell that a finger on the row's middle meets, when a tap recogniser
// on it or between it and the cell takes single taps (a picture that opens a gallery): the tap
// then goes there, as on the phone, instead of selecting the row.
UIView* tapTakerInRow(UITableViewCell& cell) {
  // The finger lands on the cell's middle. The walk goes up from the view it meets to just below
  // the cell, and returns that deepest view rather than the one holding the recogniser.
  // Recognisers that need two or more taps do not count.
  const CGRect frame = cell.convertRect(cell.bounds(), nullptr);
  UIView* finger = hit(cell, CGPoint{frame.midX(), frame.midY()});
  for (UIView* v = finger; v && v != &cell; v = v->superview()) {
    for (const auto& recognizer : v->gestureRecognizers()) {
      auto* tap = dynamic_cast<UITapGestureRecognizer*>(recognizer.get());
      if (tap && tap->isEnabled() && tap->numberOfTapsRequired() == 1) return finger;
    }
  }
  return nullptr;
}

// Hidden subviews and everything inside them are ignored, but the view passed in is checked
// whatever its own hidden state.
bool holdsSwitch(const UIView& view) {
  if (dynamic_cast<const UISwitch*>(&view)) return true;
  for (auto& sub : view.subviews()) {
    if (!sub->isHidden() && holdsSwitch(*sub)) return true;
  }
  return false;
}

// Each kind of element reaches its own UserInput call; the casts rely on the screen walk storing a
// controller or view of the matching type for that kind. Other kinds fall to a plain tap on the
// element's view.
InputOutcome tapElement(const ScreenElement& e) {
  const std::string what = "tapped " + describe(e);
  switch (e.kind) {
    case Kind::row:
      if (auto* cell = dynamic_cast<UITableViewCell*>(e.view.get())) {
        if (UIView* taker = tapTakerInRow(*cell)) {
          if (!UserInput::tap(*taker))
            return refused("tap on " + describe(e) + ": nothing takes it");
          return done(what);
        }
      }
      // With no tap taker inside, the row itself is selected through its table.
      UserInput::tapRow(*e.table, e.indexPath);
      // A tap on a row does not reach the switch in it, as on the phone: say how to reach it.
      if (e.view && holdsSwitch(*e.view))
        return done(what + " (its switch flips with: toggle " + e.text + ")");
      return done(what);
    case Kind::deleteConfirmation:
      UserInput::tapDeleteConfirmation(*e.table);
      return done(what);
    case Kind::backButton:
      UserInput::tapBackButton(dynamic_cast<UINavigationController&>(*e.controller));
      return done(what);
    case Kind::barButton:
      UserInput::tapBarButtonItem(*e.controller, *e.item);
      return done(what);
    case Kind::alertAction:
      UserInput::tapAlertAction(dynamic_cast<UIAlertController&>(*e.controller), e.text);
      return done(what);
    case Kind::segment:
      UserInput::tapSegment(dynamic_cast<UISegmentedControl&>(*e.view), e.index);
      return done(what);
    case Kind::menuItem:
      UserInput::tapMenuItem(e.text);
      return done(what);
    case Kind::map:
      return DeviceInput::tapMap(dynamic_cast<SKMapView&>(*e.view));
    case Kind::tab:
      if (!e.controller)
        return refused("tap on " + describe(e) + ": the tab bar has no controller");
      UserInput::tapTab(dynamic_cast<UITabBarController&>(*e.controller), e.index);
      return done(what);
    case Kind::shareAction: {
      auto& sheet = dynamic_cast<UIActivityViewController&>(*e.controller);
      // "Cancel" closes the sheet without an activity; any other share action is carried out as
      // Copy.
      if (e.text == "Cancel") {
        UserInput::finishActivity(sheet, std::nullopt, false);
        return done(what);
      }
      // Copy: the sheet's texts go to the pasteboard, one a line.
      std::string copied;
      // Only string items are copied, one a line: items "a", a picture and "b" put "a\nb" on the
      // pasteboard, after the sheet has been finished.
      for (const UIActivityItem& item : sheet.activityItems()) {
        if (auto* text = std::get_if<std::string>(&item))
          copied += (copied.empty() ? "" : "\n") + *text;
      }
      UserInput::finishActivity(sheet, std::string(UIActivityViewController::kActivityTypeCopy),
                                true);
      UIPasteboard::generalPasteboard().setString(copied);
      return done(what);
    }
    default:
      if (!UserInput::tap(*e.view)) return refused("tap on " + describe(e) + ": nothing takes it");
      return done(what);
  }
}

std::string pointText(CGPoint point) {
  return point.toString();
}

}  // namespace

// When nothing tappable is named, a visible section header gets its own refusal before the hint
// about rows beyond the visible ones.
InputOutcome DeviceInput::tap(const std::string& text) {
  auto candidates = findNamed(text, isTappable);
  if (candidates.empty()) {
    const std::optional<std::string> header = headerRefusal(text);
    return refused("tap refused: " + (header ? *header : notShown(text)));
  }
  return firstDone(candidates, "tap", tapElement);
}

bool DeviceInput::namesTheFrame(const std::string& text) {
  // Only the first candidate counts, the one a tap would try first; it must be a bar button, a
  // back button or a tab.
  const std::vector<ScreenElement> candidates = findNamed(text, isTappable);
  if (candidates.empty()) return false;
  const Kind kind = candidates.front().kind;
  return kind == Kind::barButton || kind == Kind::backButton || kind == Kind::tab;
}

namespace {

// Whether the view, or a view it lies in, is one of `fills` (addresses of views as their
// `const UIView*`, or of the whole object).
bool liesWithin(const UIView* view, const std::vector<const void*>& fills) {
  // Each fill is compared with the view's UIView address and with its most-derived object's
  // address, since the two can differ under multiple inheritance. The walk goes up through every
  // superview.
  for (; view != nullptr; view = view->superview()) {
    for (const void* fill : fills) {
      if (fill == static_cast<const void*>(view) || fill == dynamic_cast<const void*>(view))
        return true;
    }
  }
  return false;
}

}  // namespace

bool DeviceInput::aimsWithin(Aim aim, const std::string& text,
                             const std::vector<const void*>& fills) {
  // No fills means false, and a null fill means true whatever is aimed at. Aim::named checks every
  // named element that has a view or table, while the front aims check only the top-most visible
  // table or map.
  if (fills.empty()) return false;
  if (std::find(fills.begin(), fills.end(), nullptr) != fills.end()) return true;
  std::vector<ScreenElement> aimed;
  switch (aim) {
    case Aim::named:
      aimed = findNamed(text, [](const ScreenElement& e) { return e.view || e.table; });
      break;
    case Aim::frontTable:
      aimed = find([](const ScreenElement& e) { return e.kind == Kind::table && e.visible; });
      break;
    case Aim::frontMap:
      aimed = find([](const ScreenElement& e) { return e.kind == Kind::map && e.visible; });
      break;
  }
  if (aim != Aim::named && aimed.size() > 1) aimed.resize(1);  // the top-most
  return std::any_of(aimed.begin(), aimed.end(), [&](const ScreenElement& e) {
    return liesWithin(e.view.get(), fills) || liesWithin(e.table.get(), fills);
  });
}

InputOutcome DeviceInput::doubleTap(const std::string& text) {
  auto candidates = findNamed(text, isTappable);
  if (candidates.empty()) return refused("double tap refused: " + notShown(text));
  return firstDone(candidates, "double tap", [](const ScreenElement& e) {
    if (!UserInput::doubleTap(*e.view))
      return refused("double tap on " + describe(e) + ": nothing takes it");
    return done("double-tapped " + describe(e));
  });
}

InputOutcome DeviceInput::rotate(UIInterfaceOrientation orientation) {
  UserInput::rotate(orientation);
  UIApplication& app = UIApplication::sharedApplication();
  static constexpr const char* kNames[] = {"unknown", "portrait", "upside down", "landscape right",
                                           "landscape left"};
  // The names are indexed by the orientation's value, 0 to 4. When the app keeps its old
  // orientation, the message also says what the screen stays in.
  std::string message = std::string("turned the device to ") + kNames[int(orientation)];
  if (app.interfaceOrientation() != orientation) {
    message += std::string("; the screen stays ") + kNames[int(app.interfaceOrientation())];
  }
  return done(message);
}

InputOutcome DeviceInput::toggle(const std::string& caption) {
  // Switches are named by their caption, the label beside them, not by a text of their own.
  auto candidates = findNamed(
      caption, [](const ScreenElement& e) { return e.kind == Kind::toggle; },
      [](const ScreenElement& e) { return std::vector<std::string>{e.caption}; });
  if (candidates.empty()) {
    return refused(
        "toggle refused: " +
        whereBeyond(caption).value_or("no switch on the screen is named " + debugForm(caption)));
  }
  return firstDone(candidates, "toggle", [](const ScreenElement& e) {
    auto& toggle = dynamic_cast<UISwitch&>(*e.view);
    if (!UserInput::tap(toggle)) return refused("toggle of " + describe(e) + ": nothing takes it");
    // The on or off word is read after the tap, so it reports the state the switch reached.
    return done("switched " + debugForm(e.caption) + (toggle.isOn() ? " on" : " off"));
  });
}

InputOutcome DeviceInput::tapDeleteControl(const std::string& text) {
  auto rows =
      findNamed(text, [](const ScreenElement& e) { return e.kind == Kind::row && e.table; });
  if (rows.empty()) return refused("minus refused: " + notShown(text));
  return firstDone(rows, "minus", [](const ScreenElement& e) {
    // A list not in the table's editing mode may draw its own minus button in the row. When one
    // with the same table and index path is found, its tap answers, refusal included. Otherwise
    // the table's delete control is tapped.
    if (!e.table->isEditing()) {
      // A list with an editing mode of its own draws its minus as a button in the row ("−").
      auto minus = find([&](const ScreenElement& b) {
        return b.kind == Kind::button && b.inRow && b.table == e.table &&
               b.indexPath == e.indexPath && b.text == kMinusSign;
      });
      if (!minus.empty()) return firstDone(minus, "minus", tapElement);
    }
    UserInput::tapDeleteControl(*e.table, e.indexPath);
    return done("tapped the delete control of " + describe(e));
  });
}

InputOutcome DeviceInput::tapAt(CGPoint point) {
  UIWindow* window = UIApplication::sharedApplication().keyWindow();
  if (!window) return refused("tap refused: no window on the screen");
  UIView* view = hit(*window, point);
  // A point that meets only the window itself counts as meeting nothing.
  if (!view || view == window) return refused("tap at " + pointText(point) + " meets nothing");
  try {
    if (!UserInput::tap(*view)) {
      return refused("tap at " + pointText(point) + " on " + view->debugDescription() +
                     ": nothing takes it");
    }
  } catch (const InputRefused& refusal) {
    return refused(refusal.what());
  }
  return done("tapped " + view->debugDescription() + " at " + pointText(point));
}

InputOutcome DeviceInput::tapRow(int section, int row) {
  // Only the top-most visible table is used. The index path is checked first: row 3 in a section
  // of 3 rows is refused as no such row.
  auto tables = find([](const ScreenElement& e) { return e.kind == Kind::table && e.visible; });
  const NSIndexPath path{section, row};
  if (tables.empty())
    return refused("tap on row " + path.toString() + " refused: no table on the screen");
  const ScreenElement& table = tables.front();
  if (section < 0 || row < 0 || section >= table.table->numberOfSections() ||
      row >= table.table->numberOfRowsInSection(section)) {
    return refused("tap on row " + path.toString() + " refused: the table has no such row");
  }
  try {
    UserInput::tapRow(*table.table, path);
  } catch (const InputRefused& refusal) {
    return refused(refusal.what());
  }
  return done("tapped row " + path.toString());
}

InputOutcome DeviceInput::hold(const std::string& text) {
  // Any element backed by a view can be held, not just tappable ones.
  auto candidates = findNamed(text, [](const ScreenElement& e) { return e.view != nullptr; });
  if (candidates.empty()) return refused("hold refused: " + notShown(text));
  return firstDone(candidates, "hold", [&](const ScreenElement& e) {
    if (!UserInput::longPress(*e.view))
      return refused("hold on " + describe(e) + ": nothing takes it");
    return done("held " + describe(e));
  });
}

InputOutcome DeviceInput::tapIndexTitle(const std::string& title) {
  auto candidates =
      findNamed(title, [](const ScreenElement& e) { return e.kind == Kind::indexTitle; });
  if (candidates.empty()) {
    return refused("index refused: no section index on the screen shows " + debugForm(title));
  }
  return firstDone(candidates, "index", [&](const ScreenElement& e) {
    // The tap goes to the table's section index with the title's text, not to a view.
    UserInput::tapSectionIndex(*e.table, e.text);
    return done("tapped " + describe(e));
  });
}

InputOutcome DeviceInput::swipe(const std::string& text,
                                UISwipeGestureRecognizerDirection direction) {
  auto candidates = findNamed(text, [](const ScreenElement& e) { return e.view != nullptr; });
  if (candidates.empty()) return refused("swipe refused: " + notShown(text));
  return firstDone(candidates, "swipe", [&](const ScreenElement& e) {
    // Inside a map, a swipe pans the map rather than sending a swipe gesture.
    if (SKMapView* map = enclosingMap(e.view.get())) return panMap(*map, direction);
    if (!UserInput::swipe(*e.view, direction)) {
      return refused("swipe on " + describe(e) + ": nothing takes it");
    }
    return done("swiped " + describe(e));
  });
}

InputOutcome DeviceInput::swipeAt(CGPoint point, UISwipeGestureRecognizerDirection direction) {
  UIWindow* window = UIApplication::sharedApplication().keyWindow();
  if (!window) return refused("swipe refused: no window on the screen");
  UIView* view = hit(*window, point);
  if (!view || view == window) return refused("swipe at " + pointText(point) + " meets nothing");
  // Swipes at a point inside a map also pan the map.
  if (SKMapView* map = enclosingMap(view)) return panMap(*map, direction);
  try {
    if (!UserInput::swipe(*view, direction)) {
      return refused("swipe at " + pointText(point) + " on " + view->debugDescription() +
                     ": nothing takes it");
    }
  } catch (const InputRefused& refusal) {
    return refused(refusal.what());
  }
  return done("swiped " + view->debugDescription() + " at " + pointText(point));
}

InputOutcome DeviceInput::shake() {
  UserInput::shake();
  return done("shook the device");
}

InputOutcome DeviceInput::moveTo(double latitude, double longitude) {
  // The negated comparisons also refuse NaN, since NaN <= 90 is false.
  if (!(std::fabs(latitude) <= 90) || !(std::fabs(longitude) <= 180)) {
    return refused(
        "move refused: a position needs a latitude within ±90 and a longitude within "
        "±180");
  }
  const CLLocation where = CLLocation::at(latitude, longitude);
  SKPositionerService::sharedInstance().reportLocation(where);
  // The app's reaction to the new position runs before the answer, so the screen that follows
  // shows it.
  runUntilIdle();
  return done("moved to " + where.toString());
}

namespace {

// What closes the front screen when it has no back button: the left bar button of a screen
// pushed onto a navigation stack or presented over another (a root screen's left button opens
// the menu instead), else the dimmed background around a presented sheet.
std::optional<ScreenElement> ownClose() {
  // Only the top-most visible layer is searched. A left bar button counts only when its screen is
  // presented (layer above 0) or its navigation stack holds more than one controller; otherwise
  // that layer's dimmed backdrop is looked for.
  auto visible = find([](const ScreenElement& e) { return e.visible; });
  if (visible.empty()) return std::nullopt;
  const int front = visible.front().layer;  // top-most layer first
  for (const ScreenElement& e : visible) {
    if (e.layer != front) break;
    if (e.kind == Kind::barButton && e.note.starts_with("left")) {
      UINavigationController* nav = e.controller ? e.controller->navigationController() : nullptr;
      if (e.layer > 0 || (nav && nav->viewControllers().size() > 1)) return e;
    }
  }
  for (const ScreenElement& e : visible) {
    if (e.layer != front) break;
    if (e.kind == Kind::backdrop) return e;
  }
  return std::nullopt;
}

// What a person types to name the element: its text up to the first line break, without the
// blanks around it.
std::string typedName(const ScreenElement& e) {
  // Keeps the first line without its surrounding blanks: "  Close \nmore" gives "Close". A first
  // line of blanks only falls back to the debug form of the whole text.
  const std::string line = e.text.substr(0, e.text.find('\n'));
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return debugForm(e.text);
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

}  // namespace

InputOutcome DeviceInput::back() {
  // Back buttons are gathered whether visible or not, so firstDone can say why one cannot be
  // reached.
  auto bars = find([](const ScreenElement& e) { return e.kind == Kind::backButton; });
  if (!bars.empty()) return firstDone(bars, "back", tapElement);
  if (auto close = ownClose()) {
    const std::string what =
        close->kind == Kind::backdrop ? "a tap on the " + describe(*close) : describe(*close);
    return refused("back refused: this screen has no back button; " + what + " closes it (tap " +
                   typedName(*close) + ")");
  }
  return refused("back refused: no back button on the screen");
}

InputOutcome DeviceInput::answerComposer(MessageComposeResult result) {
  // Only the first composer found is answered; the result's value indexes the three names below.
  auto composers = find([](const ScreenElement& e) { return e.kind == Kind::composer; });
  if (composers.empty()) return refused("answer refused: no message composer on the screen");
  const ScreenElement& e = composers.front();
  if (!e.visible) return refused("answer refused: " + e.whyNotVisible);
  auto& composer = dynamic_cast<MFMessageComposeViewController&>(*e.controller);
  composer.finishWithResult(result);
  runUntilIdle();
  static constexpr const char* kNames[] = {"cancelled", "sent", "failed"};
  return done("message " + std::string(kNames[int(result)]));
}

InputOutcome DeviceInput::answerAlert(const std::string& actionTitle) {
  auto actions =
      findNamed(actionTitle, [](const ScreenElement& e) { return e.kind == Kind::alertAction; });
  // Tells apart an alert that lacks the action from no alert at all.
  if (actions.empty()) {
    auto alerts = find([](const ScreenElement& e) { return e.kind == Kind::alert; });
    if (alerts.empty()) return refused("answer refused: no alert on the screen");
    return refused("answer refused: the alert has no action " + debugForm(actionTitle));
  }
  return firstDone(actions, "alert", tapElement);
}

namespace {

// The text input being edited in the key window, or nullptr.
UIResponder* editedInput() {
  UIWindow* window = UIApplication::sharedApplication().keyWindow();
  if (!window) return nullptr;
  // Only a text field or text view that is the first responder counts as being edited.
  UIResponder* responder = window->firstResponder();
  if (dynamic_cast<UITextField*>(responder) || dynamic_cast<UITextView*>(responder))
    return responder;
  return nullptr;
}

// The message reports how many characters UserInput's typeText returned as accepted.
InputOutcome typeIn(UIResponder& input, const std::string& text, const std::string& where) {
  size_t accepted = 0;
  try {
    if (auto* field = dynamic_cast<UITextField*>(&input)) {
      accepted = UserInput::typeText(*field, text);
    } else {
      accepted = UserInput::typeText(dynamic_cast<UITextView&>(input), text);
    }
  } catch (const InputRefused& refusal) {
    return refused(refusal.what());
  }
  return done("typed " + debugForm(text) + " into " + where + " (" + std::to_string(accepted) +
              " characters accepted)");
}

}  // namespace

InputOutcome DeviceInput::type(const std::string& text) {
  UIResponder* input = editedInput();
  if (!input) return refused("typing refused: no text field is being edited");
  return typeIn(*input, text, dynamic_cast<UIView&>(*input).debugDescription());
}

InputOutcome DeviceInput::typeInto(const std::string& target, const std::string& text) {
  // The target is matched by exact text, with no looser stages. A field that shows only its
  // placeholder carries the placeholder as its text, so it can be named by that.
  auto candidates = find([&](const ScreenElement& e) {
    return (e.kind == Kind::textField || e.kind == Kind::textView) && e.text == target;
  });
  if (candidates.empty()) {
    return refused("typing refused: no text field on the screen shows " + debugForm(target));
  }
  return firstDone(candidates, "typing", [&](const ScreenElement& e) {
    return typeIn(dynamic_cast<UIResponder&>(*e.view), text, describe(e));
  });
}

InputOutcome DeviceInput::deleteBackward() {
  // Only a text field takes a backward delete; an edited text view is refused.
  auto* field = dynamic_cast<UITextField*>(editedInput());
  if (!field) return refused("delete refused: no text field is being edited");
  try {
    if (!UserInput::deleteBackward(*field))
      return refused("delete refused: " + field->debugDescription() + " took no change");
  } catch (const InputRefused& refusal) {
    return refused(refusal.what());
  }
  return done("deleted a character of " + field->debugDescription());
}

InputOutcome DeviceInput::clear() {
  auto* field = dynamic_cast<UITextField*>(editedInput());
  // With nothing being edited, the first visible text field that holds real text (no placeholder
  // note) is cleared, top-most layer first.
  if (!field) {
    auto fields = find([](const ScreenElement& e) {
      return e.kind == Kind::textField && e.visible &&
             e.note.find("placeholder") == std::string::npos;
    });
    if (fields.empty()) return refused("clear refused: no text field on the screen holds text");
    field = dynamic_cast<UITextField*>(fields.front().view.get());
  }
  const std::string before = field->debugDescription();
  try {
    UserInput::clearText(*field);
  } catch (const InputRefused& refusal) {
    return refused(refusal.what());
  }
  return done("cleared " + before);
}

InputOutcome DeviceInput::pressReturn() {
  UIResponder* input = editedInput();
  if (!input) return refused("return key refused: no text field is being edited");
  try {
    // Return goes to the edited field or text view, whichever the first responder is.
    if (auto* field = dynamic_cast<UITextField*>(input)) {
      UserInput::pressReturn(*field);
    } else {
      UserInput::pressReturn(dynamic_cast<UITextView&>(*input));
    }
  } catch (const InputRefused& refusal) {
    return refused(refusal.what());
  }
  return done("pressed return");
}

}  // namespace platform
