#include "platform/device/DeviceInput.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/device/ScreenElements.h"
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

InputOutcome done(std::string message) {
  return {true, std::move(message)};
}
InputOutcome refused(std::string message) {
  return {false, std::move(message)};
}

// The title of the minus button of a row in a list's own editing mode.
constexpr const char* kMinusSign = "\u2212";

bool showsText(const ScreenElement& e, const std::string& text) {
  if (e.text == text) return true;
  return (e.kind == Kind::row || e.kind == Kind::button) &&
         std::find(e.texts.begin(), e.texts.end(), text) != e.texts.end();
}

// The elements of the key window that satisfy `wanted`, top-most layer first, each layer in
// reading order. Empty without a key window.
std::vector<ScreenElement> find(const std::function<bool(const ScreenElement&)>& wanted) {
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

// Runs the action on each candidate in turn until one is done; otherwise the first refusal.
InputOutcome firstDone(const std::vector<ScreenElement>& candidates, const std::string& what,
                       const std::function<InputOutcome(const ScreenElement&)>& act) {
  std::optional<InputOutcome> firstRefusal;
  for (const ScreenElement& e : candidates) {
    InputOutcome outcome;
    if (!e.visible) {
      outcome = refused(what + " " + describe(e) + " refused: " + e.whyNotVisible);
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

bool holdsSwitch(const UIView& view) {
  if (dynamic_cast<const UISwitch*>(&view)) return true;
  for (auto& sub : view.subviews()) {
    if (!sub->isHidden() && holdsSwitch(*sub)) return true;
  }
  return false;
}

InputOutcome tapElement(const ScreenElement& e) {
  const std::string what = "tapped " + describe(e);
  switch (e.kind) {
    case Kind::row:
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
    case Kind::tab:
      if (!e.controller)
        return refused("tap on " + describe(e) + ": the tab bar has no controller");
      UserInput::tapTab(dynamic_cast<UITabBarController&>(*e.controller), e.index);
      return done(what);
    case Kind::shareAction: {
      auto& sheet = dynamic_cast<UIActivityViewController&>(*e.controller);
      if (e.text == "Cancel") {
        UserInput::finishActivity(sheet, std::nullopt, false);
        return done(what);
      }
      // Copy: the sheet's texts go to the pasteboard, one a line.
      std::string copied;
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

// The deepest view at the point (window coordinates) that a finger meets: visible, taking
// touches, the last added first.
UIView* hit(UIView& view, CGPoint point) {
  if (view.isHidden() || view.alpha() < 0.01 || !view.isUserInteractionEnabled()) return nullptr;
  const CGRect frame = view.convertRect(view.bounds(), nullptr);
  if (!frame.containsPoint(point)) return nullptr;
  const auto& subviews = view.subviews();
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (UIView* found = hit(**it, point)) return found;
  }
  return &view;
}

std::string pointText(CGPoint point) {
  return point.toString();
}

}  // namespace

InputOutcome DeviceInput::tap(const std::string& text) {
  auto candidates =
      find([&](const ScreenElement& e) { return isTappable(e) && showsText(e, text); });
  if (candidates.empty())
    return refused("tap refused: nothing on the screen shows " + debugForm(text));
  return firstDone(candidates, "tap on", tapElement);
}

InputOutcome DeviceInput::doubleTap(const std::string& text) {
  auto exact = find([&](const ScreenElement& e) { return isTappable(e) && showsText(e, text); });
  auto candidates = !exact.empty() ? exact : find([&](const ScreenElement& e) {
    return isTappable(e) && e.visible && e.text.find(text) != std::string::npos;
  });
  if (candidates.empty())
    return refused("double tap refused: nothing on the screen shows " + debugForm(text));
  return firstDone(candidates, "double tap on", [](const ScreenElement& e) {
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
  std::string message = std::string("turned the device to ") + kNames[int(orientation)];
  if (app.interfaceOrientation() != orientation) {
    message += std::string("; the screen stays ") + kNames[int(app.interfaceOrientation())];
  }
  return done(message);
}

InputOutcome DeviceInput::toggle(const std::string& caption) {
  auto exact = find([&](const ScreenElement& e) {
    return e.kind == Kind::toggle && !e.caption.empty() && e.caption == caption;
  });
  auto candidates = !exact.empty() ? exact : find([&](const ScreenElement& e) {
    return e.kind == Kind::toggle && e.visible && e.caption.find(caption) != std::string::npos;
  });
  if (candidates.empty())
    return refused("toggle refused: no switch on the screen is named " + debugForm(caption));
  return firstDone(candidates, "toggle of", [](const ScreenElement& e) {
    auto& toggle = dynamic_cast<UISwitch&>(*e.view);
    if (!UserInput::tap(toggle)) return refused("toggle of " + describe(e) + ": nothing takes it");
    return done("switched " + debugForm(e.caption) + (toggle.isOn() ? " on" : " off"));
  });
}

InputOutcome DeviceInput::tapDeleteControl(const std::string& text) {
  auto rows = find(
      [&](const ScreenElement& e) { return e.kind == Kind::row && e.table && showsText(e, text); });
  if (rows.empty()) return refused("minus refused: no row on the screen shows " + debugForm(text));
  return firstDone(rows, "tap on the delete control of", [](const ScreenElement& e) {
    if (!e.table->isEditing()) {
      // A list with an editing mode of its own draws its minus as a button in the row ("−").
      auto minus = find([&](const ScreenElement& b) {
        return b.kind == Kind::button && b.inRow && b.table == e.table &&
               b.indexPath == e.indexPath && b.text == kMinusSign;
      });
      if (!minus.empty()) return firstDone(minus, "tap on", tapElement);
    }
    UserInput::tapDeleteControl(*e.table, e.indexPath);
    return done("tapped the delete control of " + describe(e));
  });
}

InputOutcome DeviceInput::tapAt(CGPoint point) {
  UIWindow* window = UIApplication::sharedApplication().keyWindow();
  if (!window) return refused("tap refused: no window on the screen");
  UIView* view = hit(*window, point);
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
  auto candidates = find([&](const ScreenElement& e) { return e.view && showsText(e, text); });
  if (candidates.empty()) {
    return refused("hold refused: nothing on the screen shows " + debugForm(text));
  }
  return firstDone(candidates, "hold on", [&](const ScreenElement& e) {
    if (!UserInput::longPress(*e.view))
      return refused("hold on " + describe(e) + ": nothing takes it");
    return done("held " + describe(e));
  });
}

InputOutcome DeviceInput::tapIndexTitle(const std::string& title) {
  auto candidates =
      find([&](const ScreenElement& e) { return e.kind == Kind::indexTitle && e.text == title; });
  if (candidates.empty()) {
    return refused("index refused: no section index on the screen shows " + debugForm(title));
  }
  return firstDone(candidates, "tap on", [&](const ScreenElement& e) {
    UserInput::tapSectionIndex(*e.table, e.text);
    return done("tapped " + describe(e));
  });
}

InputOutcome DeviceInput::swipe(const std::string& text,
                                UISwipeGestureRecognizerDirection direction) {
  auto candidates = find([&](const ScreenElement& e) { return e.view && showsText(e, text); });
  if (candidates.empty()) {
    return refused("swipe refused: nothing on the screen shows " + debugForm(text));
  }
  return firstDone(candidates, "swipe on", [&](const ScreenElement& e) {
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
  if (!(std::fabs(latitude) <= 90) || !(std::fabs(longitude) <= 180)) {
    return refused(
        "move refused: a position needs a latitude within ±90 and a longitude within "
        "±180");
  }
  const CLLocation where = CLLocation::at(latitude, longitude);
  SKPositionerService::sharedInstance().reportLocation(where);
  runUntilIdle();
  return done("moved to " + where.toString());
}

InputOutcome DeviceInput::back() {
  auto bars = find([](const ScreenElement& e) { return e.kind == Kind::backButton; });
  if (bars.empty()) return refused("back refused: no back button on the screen");
  return firstDone(bars, "tap on", tapElement);
}

InputOutcome DeviceInput::answerComposer(MessageComposeResult result) {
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
  auto actions = find(
      [&](const ScreenElement& e) { return e.kind == Kind::alertAction && e.text == actionTitle; });
  if (actions.empty()) {
    auto alerts = find([](const ScreenElement& e) { return e.kind == Kind::alert; });
    if (alerts.empty()) return refused("answer refused: no alert on the screen");
    return refused("answer refused: the alert has no action " + debugForm(actionTitle));
  }
  return firstDone(actions, "tap on", tapElement);
}

namespace {

// The text input being edited in the key window, or nullptr.
UIResponder* editedInput() {
  UIWindow* window = UIApplication::sharedApplication().keyWindow();
  if (!window) return nullptr;
  UIResponder* responder = window->firstResponder();
  if (dynamic_cast<UITextField*>(responder) || dynamic_cast<UITextView*>(responder))
    return responder;
  return nullptr;
}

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
  auto candidates = find([&](const ScreenElement& e) {
    return (e.kind == Kind::textField || e.kind == Kind::textView) && e.text == target;
  });
  if (candidates.empty()) {
    return refused("typing refused: no text field on the screen shows " + debugForm(target));
  }
  return firstDone(candidates, "typing into", [&](const ScreenElement& e) {
    return typeIn(dynamic_cast<UIResponder&>(*e.view), text, describe(e));
  });
}

InputOutcome DeviceInput::deleteBackward() {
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
