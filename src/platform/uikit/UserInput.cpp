/*
 * Simulates a user's touches, swipes, keys and motion against the UIKit model. Each entry point
 * first checks that a finger could reach the target, through whyNotTouchable or a narrower check
 * of its own. On failure it throws InputRefused with the reason. Otherwise it delivers the input
 * to gesture recognisers or to the target's user-action method, then settles the run loop before
 * returning. Most entry points hold a shared_ptr to the target during delivery, so a handler that
 * removes it from its parent cannot destroy it mid-call.
 */
#include "platform/uikit/UserInput.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIKitInternal.h"
#include "platform/uikit/UIMenuController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

namespace {

void refuse(const std::string& what, const std::string& why) {
  // Every refusal has the form "<what> refused: <why>", for example "tap refused: the segment is
  // disabled".
  throw InputRefused(what + " refused: " + why);
}

// The top-most presented controller of the view's window, if any.
std::shared_ptr<UIViewController> coveringController(const UIView& view) {
  UIWindow* window = view.window();
  if (!window || !window->rootViewController()) return nullptr;
  auto top = window->topmostViewController();
  // Null when nothing is presented over the root, since the root's own tree covers nothing.
  if (!top || top == window->rootViewController()) return nullptr;
  return top;
}

bool recognizerAllowed(UIGestureRecognizer& g, const std::vector<UIGestureRecognizer*>& winners) {
  // A recogniser loses if any recogniser it requires to fail also recognises this input; with no
  // requirements it is allowed.
  for (auto& other : g.requiredToFail()) {
    if (std::find(winners.begin(), winners.end(), other.get()) != winners.end()) return false;
  }
  return true;
}

// Delivers the input to the recognisers of the view and its ancestors. Returns whether one
// took it.
bool deliverGesture(UIView& view, const UIGestureInput& input, bool controlTap) {
  // Recognisers are collected innermost view first, so the first winner is the one nearest the
  // touch.
  std::vector<std::shared_ptr<UIGestureRecognizer>> chain;
  for (UIView* v = &view; v; v = v->superview()) {
    // A control takes its own taps before the recognisers of its ancestors, as on the platform.
    if (controlTap && v != &view) break;
    for (auto& g : v->gestureRecognizers()) chain.push_back(g);
  }
  std::vector<UIGestureRecognizer*> recognising;
  for (auto& g : chain) {
    // Disabled recognisers and those whose kind or settings do not match the input drop out here.
    if (!g->isEnabled() || !g->recognizes(input)) continue;
    recognising.push_back(g.get());
  }
  std::vector<UIGestureRecognizer*> winners;
  for (auto* g : recognising) {
    // The check runs against every recognising candidate, not only the winners, so a requirement
    // blocks even if the other recogniser is later vetoed.
    if (!recognizerAllowed(*g, recognising)) continue;
    if (g->delegate() && !g->delegate()->gestureRecognizerShouldBegin(*g)) continue;
    // Only the first winner wins alone; a later one joins it when either side's delegate allows
    // simultaneous recognition with that first winner.
    if (!winners.empty()) {
      UIGestureRecognizer* first = winners.front();
      const bool together =
          (g->delegate() &&
           g->delegate()->shouldRecognizeSimultaneouslyWithGestureRecognizer(*g, *first)) ||
          (first->delegate() &&
           first->delegate()->shouldRecognizeSimultaneouslyWithGestureRecognizer(*first, *g));
      if (!together) continue;
    }
    winners.push_back(g);
  }
  std::vector<std::shared_ptr<UIGestureRecognizer>> keep;
  for (auto* g : winners) keep.push_back(g->weak_from_this().lock());
  for (auto* g : winners) {
    // input.location is already in window coordinates (see touching).
    g->setLocationInWindow(input.location);
    g->deliver(input);
  }
  return !winners.empty();
}

// Finds the nearest ancestor cell whose direct superview is a table; *table is set only when one
// is found.
UITableViewCell* enclosingCell(UIView& view, UITableView** table) {
  for (UIView* v = &view; v; v = v->superview()) {
    if (auto* cell = dynamic_cast<UITableViewCell*>(v)) {
      if (auto* t = dynamic_cast<UITableView*>(cell->superview())) {
        *table = t;
        return cell;
      }
    }
  }
  return nullptr;
}

void settle() {
  // Every delivering entry point ends here, so work the input scheduled has run before the caller
  // looks at the result.
  runUntilIdle();
}

// The input of a gesture touching `view` at `point` (its own coordinates; its middle when none).
UIGestureInput touching(const UIView& view, UIGestureInput::Kind kind,
                        std::optional<CGPoint> point = std::nullopt) {
  UIGestureInput input;
  input.kind = kind;
  // A nil target converts to window coordinates; for a 100 by 40 view at (20, 200) in its window,
  // no point gives (70, 220).
  input.location = view.convertPoint(point.value_or(view.bounds().center()), nullptr);
  return input;
}

}  // namespace

// Checks run in a fixed order and the first failure is the reason reported; an empty string means
// touchable.
std::string UserInput::whyNotTouchable(const UIView& view) {
  if (uikit_internal::isIgnoringInteractionEvents()) {
    return "a transition is under way (the screen ignores touches until it ends)";
  }
  UIWindow* window = view.window();
  if (!window) return view.debugDescription() + " is not in a window";
  if (!window->isKeyWindow()) return view.debugDescription() + " is not in the key window";
  if (std::string why = view.whyNotVisible(); !why.empty()) return why;
  // Every ancestor up to the window must take interaction; the nearest one that does not is named.
  for (const UIView* v = &view; v; v = v->superview()) {
    if (!v->isUserInteractionEnabled()) {
      return view.debugDescription() + " does not take user interaction (" +
             (v == &view ? std::string("it") : v->debugDescription()) +
             " has user interaction disabled)";
    }
  }
  // Under a presented controller a view is reachable only inside that controller's view or its
  // presentation container.
  if (auto top = coveringController(view)) {
    UIView* container =
        top->presentationController() ? top->presentationController()->containerView() : nullptr;
    const bool inside = (top->viewIfLoaded() && view.isDescendantOfView(top->viewIfLoaded())) ||
                        (container && view.isDescendantOfView(container));
    if (!inside) return view.debugDescription() + " is covered by " + top->debugDescription();
  }
  return "";
}

bool UserInput::tap(UIView& view) {
  // tap checks reachability; deliverTap does not, so callers that checked reachability themselves
  // use it directly.
  if (std::string why = whyNotTouchable(view); !why.empty()) refuse("tap", why);
  return deliverTap(view);
}

bool UserInput::deliverTap(UIView& view) {
  // Null when the view is not shared-owned; then the view is simply not kept alive.
  auto keepAlive = view.weak_from_this().lock();
  const UIGestureInput input = touching(view, UIGestureInput::Kind::tap);
  bool handled = false;
  // A control is disabled-checked and sees only its own recognisers (controlTap stops the walk at
  // it). Its action fires unless a recogniser took the tap and one of its recognisers cancels
  // touches in view. It always counts as handled.
  if (auto* control = dynamic_cast<UIControl*>(&view)) {
    if (!control->isEnabled()) refuse("tap", view.debugDescription() + " is disabled");
    const bool taken = deliverGesture(view, input, true);
    bool cancels = false;
    if (taken) {
      for (auto& g : view.gestureRecognizers()) cancels = cancels || g->cancelsTouchesInView();
    }
    if (!cancels) control->performUserTap();
    handled = true;
  } else if (deliverGesture(view, input, false)) {
    handled = true;
  } else if (auto* text = dynamic_cast<UITextView*>(&view); text && text->isEditable()) {
    // A tap on an editable text view puts the caret there: editing begins.
    handled = text->becomeFirstResponder();
  } else {
    // Fallback: a tap inside a table cell selects that row, refusing if the table says the row is
    // not selectable; a cell the table has no index path for is not handled.
    UITableView* table = nullptr;
    if (UITableViewCell* cell = enclosingCell(view, &table)) {
      if (auto path = table->indexPathForCell(cell)) {
        if (std::string why = table->whyRowNotSelectable(*path); !why.empty()) refuse("tap", why);
        table->userSelectRow(*path);
        handled = true;
      }
    }
  }
  settle();
  return handled;
}

// A double tap goes to recognisers of the view and its ancestors; if none takes it, a control gets
// two single taps.
bool UserInput::doubleTap(UIView& view, std::optional<CGPoint> point) {
  if (std::string why = whyNotTouchable(view); !why.empty()) refuse("double tap", why);
  auto keepAlive = view.weak_from_this().lock();
  UIGestureInput input = touching(view, UIGestureInput::Kind::tap, point);
  input.taps = 2;
  bool handled = deliverGesture(view, input, false);
  if (!handled) {
    if (auto* control = dynamic_cast<UIControl*>(&view)) {
      if (!control->isEnabled()) refuse("double tap", view.debugDescription() + " is disabled");
      control->performUserTap();
      control->performUserTap();
      handled = true;
    }
  }
  settle();
  return handled;
}

// A long press is seen only by recognisers, with its duration in seconds.
bool UserInput::longPress(UIView& view, double seconds) {
  if (std::string why = whyNotTouchable(view); !why.empty()) refuse("long press", why);
  auto keepAlive = view.weak_from_this().lock();
  UIGestureInput input = touching(view, UIGestureInput::Kind::longPress);
  input.duration = seconds;
  const bool handled = deliverGesture(view, input, false);
  settle();
  return handled;
}

namespace {

bool horizontal(UISwipeGestureRecognizerDirection direction) {
  return direction == UISwipeGestureRecognizerDirection::left ||
         direction == UISwipeGestureRecognizerDirection::right;
}

// A swipe across a table row that no recogniser took: swipe-to-delete.
bool swipeAcrossRow(UIView& view, UISwipeGestureRecognizerDirection direction) {
  // A vertical swipe never reveals or hides a Delete button.
  if (!horizontal(direction)) return false;
  UITableView* table = nullptr;
  UITableViewCell* cell = enclosingCell(view, &table);
  if (!cell) return false;
  const auto path = table->indexPathForCell(cell);
  if (!path) return false;
  // A right swipe only hides a Delete button already showing on this same row; a left swipe shows
  // one when the table gives no reason against it.
  if (direction == UISwipeGestureRecognizerDirection::right) {
    if (table->deleteConfirmationRow() != path) return false;
    table->userHideDeleteConfirmation();
    return true;
  }
  if (!table->whyNoDeleteConfirmation(*path, true).empty()) return false;
  table->userShowDeleteConfirmation(*path);
  return true;
}

// A swipe over a scroll view that no recogniser took: a flick.
bool flick(UIView& view, UISwipeGestureRecognizerDirection direction) {
  // The nearest enclosing scroll view that is enabled and whose content is larger than its bounds
  // along the swipe axis takes the flick.
  for (UIView* v = &view; v; v = v->superview()) {
    auto* scrollView = dynamic_cast<UIScrollView*>(v);
    if (!scrollView || !scrollView->isScrollEnabled()) continue;
    scrollView->layoutIfNeeded();
    const CGRect bounds = scrollView->bounds();
    const CGSize content = scrollView->contentSize();
    const bool across = horizontal(direction);
    if (across ? content.width <= bounds.width() : content.height <= bounds.height()) continue;
    const CGFloat extent = across ? bounds.width() : bounds.height();
    // Paging moves one full page, otherwise 80 percent: bounds height 500, offset 0, swipe up
    // gives offset.y 400.
    const CGFloat step = scrollView->isPagingEnabled() ? extent : extent * 0.8;
    // The content moves with the finger: a swipe up shows what lies below.
    const CGFloat sign = direction == UISwipeGestureRecognizerDirection::up ||
                                 direction == UISwipeGestureRecognizerDirection::left
                             ? 1
                             : -1;
    CGPoint offset = scrollView->contentOffset();
    (across ? offset.x : offset.y) += sign * step;
    scrollView->performUserScroll(offset);
    return true;
  }
  return false;
}

}  // namespace

bool UserInput::swipe(UIView& over, UISwipeGestureRecognizerDirection direction) {
  // A view that takes no touches (a label) lets the finger through to the nearest one around it
  // that does, as the platform's hit test does.
  UIView* target = &over;
  while (target->superview() && !target->isUserInteractionEnabled()) target = target->superview();
  UIView& view = *target;
  if (std::string why = whyNotTouchable(view); !why.empty()) refuse("swipe", why);
  auto keepAlive = view.weak_from_this().lock();
  UIGestureInput input = touching(view, UIGestureInput::Kind::swipe);
  input.direction = direction;
  // Short-circuit order: recognisers first, then row swipe-to-delete, then a flick; only the first
  // that handles it acts.
  const bool handled = deliverGesture(view, input, false) || swipeAcrossRow(view, direction) ||
                       flick(view, direction);
  settle();
  return handled;
}

// Selects the row directly, with no cell or hit test; the table's selectability reason refuses it.
void UserInput::tapRow(UITableView& table, const NSIndexPath& indexPath) {
  if (std::string why = whyNotTouchable(table); !why.empty())
    refuse("tap on row " + indexPath.toString(), why);
  if (std::string why = table.whyRowNotSelectable(indexPath); !why.empty()) {
    refuse("tap on row " + indexPath.toString(), why);
  }
  auto keepAlive = table.weak_from_this().lock();
  table.userSelectRow(indexPath);
  settle();
}

void UserInput::tapDeleteControl(UITableView& table, const NSIndexPath& indexPath) {
  const std::string what = "tap on the delete control of row " + indexPath.toString();
  if (std::string why = whyNotTouchable(table); !why.empty()) refuse(what, why);
  // The false flag distinguishes this tap on the delete control from the left swipe in
  // swipeAcrossRow, which passes true.
  if (std::string why = table.whyNoDeleteConfirmation(indexPath, false); !why.empty())
    refuse(what, why);
  table.userShowDeleteConfirmation(indexPath);
  settle();
}

void UserInput::tapDeleteConfirmation(UITableView& table) {
  const std::string what = "tap on the Delete button";
  if (std::string why = whyNotTouchable(table); !why.empty()) refuse(what, why);
  // Only the row currently showing a Delete button can be committed.
  const auto row = table.deleteConfirmationRow();
  if (!row) refuse(what, "no row of " + table.debugDescription() + " shows a Delete button");
  auto keepAlive = table.weak_from_this().lock();
  table.userCommitDelete(*row);
  settle();
}

void UserInput::tapSectionIndex(UITableView& table, const std::string& title) {
  if (std::string why = whyNotTouchable(table); !why.empty())
    refuse("tap on the section index", why);
  auto titles = table.sectionIndexTitles();
  auto it = std::find(titles.begin(), titles.end(), title);
  if (it == titles.end())
    refuse("tap on the section index", "the index has no title \"" + title + "\"");
  const int index = int(it - titles.begin());
  // The data source maps the tapped title to a section; a section outside the table's range leaves
  // the offset unchanged.
  const int section = table.dataSource()->sectionForSectionIndexTitle(table, title, index);
  if (section >= 0 && section < table.numberOfSections()) {
    const CGRect rect = table.rectForSection(section);
    // The offset clamps to [0, content height minus bounds height]: content 1000, bounds 600,
    // section at y 800 gives offset 400.
    const CGFloat maxY = std::max(0.0, table.contentSize().height - table.bounds().height());
    table.setContentOffset({table.contentOffset().x, std::clamp(rect.minY(), 0.0, maxY)}, false);
  }
  settle();
}

void UserInput::scroll(UIScrollView& scrollView, CGPoint offset) {
  if (std::string why = whyNotTouchable(scrollView); !why.empty()) refuse("scroll", why);
  // The offset is passed as given; this method itself does no clamping.
  if (!scrollView.isScrollEnabled())
    refuse("scroll", scrollView.debugDescription() + " does not scroll");
  scrollView.performUserScroll(offset);
  settle();
}

void UserInput::tapBackButton(UINavigationController& nav) {
  // The navigation bar belongs to the controller's view, so an unloaded controller shows no back
  // button.
  if (!nav.isViewLoaded())
    refuse("tap on the back button", nav.debugDescription() + " is not loaded");
  if (std::string why = whyNotTouchable(nav.navigationBar()); !why.empty()) {
    refuse("tap on the back button", why);
  }
  if (!nav.navigationBar().showsBackButton()) {
    refuse("tap on the back button",
           "the navigation bar of " + nav.debugDescription() + " shows no back button");
  }
  auto keepAlive = nav.weak_from_this().lock();
  nav.popViewControllerAnimated(true);
  settle();
}

void UserInput::tapBarButtonItem(UIViewController& controller, UIBarButtonItem& item) {
  const std::string what = "tap on the bar button item " + item.debugDescription();
  auto& navItem = controller.navigationItem();
  // Membership is by identity: the very item object, not an equal one.
  auto has = [&](const std::vector<std::shared_ptr<UIBarButtonItem>>& items) {
    return std::any_of(items.begin(), items.end(), [&](const auto& i) { return i.get() == &item; });
  };
  if (!has(navItem.leftBarButtonItems()) && !has(navItem.rightBarButtonItems())) {
    refuse(what, "the item is not in the navigation item of " + controller.debugDescription());
  }
  if (UINavigationController* nav = controller.navigationController()) {
    // Only the top controller's items are in the bar.
    if (nav->topViewController().get() != &controller) {
      refuse(what, controller.debugDescription() +
                       " is not the top controller of its navigation controller");
    }
    if (std::string why = whyNotTouchable(nav->navigationBar()); !why.empty()) refuse(what, why);
  } else if (!controller.viewIfLoaded() || !whyNotTouchable(*controller.viewIfLoaded()).empty()) {
    refuse(what, controller.debugDescription() + " is not on screen");
  }
  if (!item.isEnabled()) refuse(what, "the item is disabled");
  // A custom view in no window would fail whyNotTouchable's window check, so it gets these
  // narrower checks and deliverTap directly.
  if (UIView* custom = item.customView().get(); custom && custom->window() == nullptr) {
    // The bar shows the item's own view: a finger reaches it through the bar (checked above),
    // when the view itself can be seen and takes touches.
    if (custom->isHidden() || custom->alpha() <= 0.01) {
      refuse(what, custom->debugDescription() + " is hidden or transparent");
    }
    if (!custom->isUserInteractionEnabled()) {
      refuse(what, custom->debugDescription() + " does not take user interaction");
    }
    deliverTap(*custom);
    return;
  }
  // A custom view already in a window is tapped with the full reachability check.
  if (item.customView()) {
    tap(*item.customView());
    return;
  }
  auto keepAlive = item.weak_from_this().lock();
  // A plain item fires its target action, with the item held alive.
  item.sendAction();
  settle();
}

void UserInput::tapAlertAction(UIAlertController& alert, const std::string& title) {
  const std::string what = "tap on the alert action \"" + title + "\"";
  // An alert that is not loaded or not presented cannot be tapped.
  if (!alert.viewIfLoaded() || !alert.presentingViewController()) {
    refuse(what, alert.debugDescription() + " is not on screen");
  }
  if (std::string why = whyNotTouchable(*alert.viewIfLoaded()); !why.empty()) refuse(what, why);
  auto action = alert.actionWithTitle(title);
  if (!action) refuse(what, alert.debugDescription() + " has no action with that title");
  if (!action->isEnabled()) refuse(what, "the action is disabled");
  auto keepAlive = alert.weak_from_this().lock();
  alert.userTapAction(action);
  settle();
}

namespace {

// The keys a text is typed with: its user-perceived characters.
std::vector<std::string> characters(const std::string& text) {
  // One key per user-perceived character, so a character made of several code points is typed
  // once.
  return userPerceivedCharacters(text);
}

template <typename Input>
void focus(Input& input, const char* what) {
  // An input already editing skips every check, including reachability.
  if (input.isFirstResponder()) return;
  if (std::string why = UserInput::whyNotTouchable(input); !why.empty()) refuse(what, why);
  if (!input.becomeFirstResponder())
    refuse(what, input.debugDescription() + " does not start editing");
}

}  // namespace

size_t UserInput::typeText(UITextField& field, const std::string& text) {
  if (!field.isEnabled()) refuse("typing", field.debugDescription() + " is disabled");
  focus(field, "typing");
  // Each key is appended at the end; the field may refuse single keys, so typing "abc" with the
  // second refused returns 2.
  size_t accepted = 0;
  for (const std::string& ch : characters(text)) {
    if (field.userReplace({field.textLength(), 0}, ch)) ++accepted;
  }
  settle();
  return accepted;
}

size_t UserInput::typeText(UITextView& view, const std::string& text) {
  if (!view.isEditable()) refuse("typing", view.debugDescription() + " is not editable");
  focus(view, "typing");
  size_t accepted = 0;
  for (const std::string& ch : characters(text)) {
    if (view.userReplace({view.textLength(), 0}, ch)) ++accepted;
  }
  settle();
  return accepted;
}

bool UserInput::deleteBackward(UITextField& field) {
  if (!field.isEnabled()) refuse("delete key", field.debugDescription() + " is disabled");
  focus(field, "delete key");
  const std::vector<std::string> keys = characters(field.text());
  bool applied = false;
  if (!keys.empty()) {
    // The range is in UTF-16 units: for "a😀" the end is 3 and the last character is 2 long, giving
    // range {1, 2}.
    const size_t end = utf16Length(field.text());
    const size_t last = utf16Length(keys.back());
    applied = field.userReplace({end - last, last}, "");
  }
  settle();
  // Empty text deletes nothing and returns false.
  return applied;
}

void UserInput::pressReturn(UITextField& field) {
  // Unlike typing, return does not focus; the field must already be editing.
  if (!field.isFirstResponder()) refuse("return key", field.debugDescription() + " is not editing");
  field.userReturn();
  settle();
}

void UserInput::pressReturn(UITextView& view) {
  if (!view.isFirstResponder()) refuse("return key", view.debugDescription() + " is not editing");
  // In a text view return inserts a newline at the end.
  view.userReplace({utf16Length(view.text()), 0}, "\n");
  settle();
}

bool UserInput::pasteText(UITextView& view, const std::string& text) {
  if (!view.isEditable()) refuse("paste", view.debugDescription() + " is not editable");
  focus(view, "paste");
  // A paste is one replacement of the whole text, not one per character.
  const bool accepted = view.userReplace({utf16Length(view.text()), 0}, text);
  settle();
  return accepted;
}

void UserInput::clearText(UITextField& field) {
  if (std::string why = whyNotTouchable(field); !why.empty()) refuse("clear button", why);
  // Needs the clear button showing as well as reachability.
  if (!field.isClearButtonShowing())
    refuse("clear button", field.debugDescription() + " shows no clear button");
  field.userClear();
  settle();
}

void UserInput::tapSegment(UISegmentedControl& control, int index) {
  const std::string what = "tap on segment " + std::to_string(index);
  if (std::string why = whyNotTouchable(control); !why.empty()) refuse(what, why);
  if (!control.isEnabled()) refuse(what, control.debugDescription() + " is disabled");
  // The index must be a valid segment; an enabled control can still have a disabled segment.
  if (index < 0 || index >= control.numberOfSegments()) {
    refuse(what, control.debugDescription() + " has " + std::to_string(control.numberOfSegments()) +
                     " segments");
  }
  if (!control.isEnabledForSegmentAtIndex(index)) refuse(what, "the segment is disabled");
  control.userSelectSegment(index);
  settle();
}

void UserInput::tapTab(UITabBarController& controller, int index) {
  const std::string what = "tap on tab " + std::to_string(index);
  if (!controller.isViewLoaded()) refuse(what, controller.debugDescription() + " is not loaded");
  if (std::string why = whyNotTouchable(controller.tabBar()); !why.empty()) refuse(what, why);
  const auto& items = controller.tabBar().items();
  // Out-of-range indices refuse with the tab count.
  if (index < 0 || size_t(index) >= items.size()) {
    refuse(what, "the tab bar has " + std::to_string(items.size()) + " tabs");
  }
  if (!items[size_t(index)]->isEnabled()) refuse(what, "the tab is disabled");
  auto keepAlive = controller.weak_from_this().lock();
  controller.userSelectTab(index);
  settle();
}

void UserInput::tapMenuItem(const std::string& title) {
  auto& menu = UIMenuController::sharedMenuController();
  // Menu items are tapped by title and need a visible shared menu.
  if (!menu.isMenuVisible()) refuse("tap on the menu item \"" + title + "\"", "no menu is showing");
  if (!menu.userTapItem(title))
    refuse("tap on the menu item \"" + title + "\"", "the menu has no such item");
  settle();
}

void UserInput::finishActivity(UIActivityViewController& sheet,
                               std::optional<std::string> activityType, bool completed) {
  // The sheet must be loaded and presented before it can be finished.
  if (!sheet.viewIfLoaded() || !sheet.presentingViewController()) {
    refuse("finishing the share sheet", sheet.debugDescription() + " is not on screen");
  }
  if (std::string why = whyNotTouchable(*sheet.viewIfLoaded()); !why.empty()) {
    refuse("finishing the share sheet", why);
  }
  auto keepAlive = sheet.weak_from_this().lock();
  sheet.userFinish(std::move(activityType), completed);
  settle();
}

void UserInput::shake() {
  UIApplication& app = UIApplication::sharedApplication();
  // A shake is a began then ended motion event, sent through the application to its responders.
  app.sendMotionEvent(UIEventSubtype::motionShake, true);
  app.sendMotionEvent(UIEventSubtype::motionShake, false);
  settle();
}

void UserInput::rotate(UIInterfaceOrientation orientation) {
  // Only the device orientation is set; rotation handling follows from the application.
  UIApplication::sharedApplication().setDeviceOrientation(orientation);
  settle();
}

}  // namespace platform
