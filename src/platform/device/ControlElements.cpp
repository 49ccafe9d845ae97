// The readers of single controls for the screen walk.
#include <algorithm>
#include <cstdio>

#include "platform/device/IconNames.h"
#include "platform/device/ScreenWalk.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

namespace platform::screen_walk {

namespace {

using Kind = ScreenElement::Kind;

// A view counts as seen only when it is not hidden and its alpha is at least 0.01, so a view faded
// to 0.005 is treated like a hidden one. The text readers below use this to skip whole subtrees a
// person cannot see.
bool seen(const UIView& view) {
  return !view.isHidden() && view.alpha() >= 0.01;
}

// Appends the readable text of every non-empty label under the view, depth first in subview order,
// joined by single spaces. A label ends its branch, so views inside a label are not read, and an
// unseen view adds nothing from anywhere below it.
void labelTexts(const UIView& view, std::string& out) {
  if (!seen(view)) return;
  if (auto* label = dynamic_cast<const UILabel*>(&view)) {
    if (!label->text().empty()) out += (out.empty() ? "" : " ") + labelText(*label);
    return;
  }
  for (auto& sub : view.subviews()) labelTexts(*sub, out);
}

// Joins words with one space and no leading blank: "" then "disabled" gives "disabled", then
// "selected" gives "disabled selected".
void addNote(std::string& note, const std::string& word) {
  note += (note.empty() ? "" : " ") + word;
}

// Rounds the fraction to a whole percent: 0.5 gives "50%" and 0.426 gives "43%".
std::string percent(float value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.0f%%", double(value) * 100);
  return buffer;
}

// The text of the first label beside the view (among its superview's subviews).
std::string labelBeside(const UIView& view) {
  // Only siblings count, in subview order, whatever their place on the screen; the view itself and
  // unseen siblings are skipped, and a view with no superview has no caption.
  const UIView* parent = view.superview();
  if (!parent) return "";
  for (auto& sibling : parent->subviews()) {
    if (sibling.get() == &view || !seen(*sibling)) continue;
    if (auto* label = dynamic_cast<const UILabel*>(sibling.get()); label && !label->text().empty())
      return labelText(*label);
  }
  return "";
}

}  // namespace

// Copies the place's depth, layer, visibility, reason and side into a new element and returns its
// index, so that callers fill in text and note at once through out[index].
size_t add(std::vector<ScreenElement>& out, ScreenElement::Kind kind, const Place& place,
           std::shared_ptr<UIView> view) {
  ScreenElement e;
  e.kind = kind;
  e.depth = place.depth;
  e.layer = place.layer;
  e.visible = place.visible;
  e.whyNotVisible = place.why;
  e.offscreenSide = place.side;
  e.view = std::move(view);
  out.push_back(std::move(e));
  return out.size() - 1;
}

// Styled text wins when the label is styled and has attributed text; otherwise the plain text is
// used. Both go through readableText with the label's font.
std::string labelText(const UILabel& label) {
  if (label.isStyled()) {
    if (auto styled = label.attributedText()) return readableText(*styled, label.font());
  }
  return readableText(label.text(), label.font());
}

// Tries the attributed title, then the plain title, each only when non-empty. Otherwise it joins
// the label texts of the button's other subviews, skipping its own title label. The result is
// empty when none of these holds text.
std::string buttonText(const UIButton& button) {
  const UIFont& font = button.titleLabel().font();
  if (auto styled = button.currentAttributedTitle(); styled && !styled->string().empty())
    return readableText(*styled, font);
  if (auto title = button.currentTitle(); title && !title->empty())
    return readableText(*title, font);
  std::string inside;
  for (auto& sub : button.subviews()) {
    if (sub.get() == &button.titleLabel()) continue;
    labelTexts(*sub, inside);
  }
  return inside;
}

// Depth first, the first non-empty text wins. A button ends the search with its own text even when
// that text is empty. Only the subviews are checked with seen, not the view passed in.
std::string firstText(const UIView& view) {
  if (auto* label = dynamic_cast<const UILabel*>(&view)) {
    if (!label->text().empty()) return labelText(*label);
  }
  if (auto* button = dynamic_cast<const UIButton*>(&view)) return buttonText(*button);
  for (auto& sub : view.subviews()) {
    if (!seen(*sub)) continue;
    if (std::string text = firstText(*sub); !text.empty()) return text;
  }
  return "";
}

// Returns true when the control has been read whole and the walk need not read its subviews.
// Labels, progress bars, spinners and any other view return false.
bool readControl(UIView& view, const Place& place, std::vector<ScreenElement>& out) {
  auto shared = view.sharedFromThis();
  if (auto* label = dynamic_cast<UILabel*>(&view)) {
    if (!label->text().empty()) out[add(out, Kind::label, place, shared)].text = labelText(*label);
    return false;  // a label may hold views of its own
  }
  if (auto* button = dynamic_cast<UIButton*>(&view)) {
    auto& e = out[add(out, Kind::button, place, shared)];
    e.text = buttonText(*button);
    // A title of several lines (an icon over a word) is also read line by line, so that a tap
    // can name one line.
    if (e.text.find('\n') != std::string::npos) {
      // Splits at each line break: "★\nMenu" gives the texts "★" and "Menu", while text keeps the
      // whole title.
      size_t start = 0;
      for (size_t end; (end = e.text.find('\n', start)) != std::string::npos; start = end + 1)
        e.texts.push_back(e.text.substr(start, end - start));
      e.texts.push_back(e.text.substr(start));
    }
    // The image's name in brackets stands in for a title only when the button shows no text.
    if (e.text.empty() && button->currentImage())
      e.note = "[" + button->currentImage()->name() + "]";
    if (!button->isEnabled()) addNote(e.note, "disabled");
    if (button->isSelected()) addNote(e.note, "selected");
    return true;
  }
  if (auto* toggle = dynamic_cast<UISwitch*>(&view)) {
    auto& e = out[add(out, Kind::toggle, place, shared)];
    e.note = toggle->isOn() ? "on" : "off";
    if (!toggle->isEnabled()) addNote(e.note, "disabled");
    e.caption = labelBeside(view);
    return true;
  }
  if (auto* field = dynamic_cast<UITextField*>(&view)) {
    auto& e = out[add(out, Kind::textField, place, shared)];
    e.text = field->text();
    if (e.text.empty()) {
      e.text = field->attributedPlaceholder()
                   ? readableText(*field->attributedPlaceholder(), field->font())
                   : field->placeholder().value_or("");
      e.note = "placeholder";
    }
    if (field->isEditing()) addNote(e.note, "editing");
    if (!field->isEnabled()) addNote(e.note, "disabled");
    return true;
  }
  if (auto* textView = dynamic_cast<UITextView*>(&view)) {
    auto& e = out[add(out, Kind::textView, place, shared)];
    e.text = textView->text();
    if (textView->isEditing()) e.note = "editing";
    return true;
  }
  if (auto* segmented = dynamic_cast<UISegmentedControl*>(&view)) {
    // Every segment becomes its own element that shares the control's view; index tells a tap
    // which segment to pick.
    for (int i = 0; i < segmented->numberOfSegments(); ++i) {
      auto& e = out[add(out, Kind::segment, place, shared)];
      e.text = segmented->titleForSegmentAtIndex(i).value_or("");
      e.index = i;
      if (i == segmented->selectedSegmentIndex()) e.note = "selected";
      if (!segmented->isEnabled() || !segmented->isEnabledForSegmentAtIndex(i))
        addNote(e.note, "disabled");
    }
    return true;
  }
  if (auto* tabBar = dynamic_cast<UITabBar*>(&view)) {
    auto* owner = dynamic_cast<UITabBarController*>(tabBar->delegate());
    // The controller is filled in only when the bar's delegate is a UITabBarController; without it
    // a tap on the tab is refused.
    for (size_t i = 0; i < tabBar->items().size(); ++i) {
      const auto& item = tabBar->items()[i];
      auto& e = out[add(out, Kind::tab, place, shared)];
      e.text = item->title().value_or("");
      e.index = int(i);
      if (item.get() == tabBar->selectedItem()) e.note = "selected";
      if (owner) e.controller = owner->sharedFromThis();
    }
    return true;
  }
  if (auto* progress = dynamic_cast<UIProgressView*>(&view)) {
    // A bar that shows a view moving over it (an indeterminate bouncer) says so.
    const bool bouncing = std::any_of(
        progress->subviews().begin(), progress->subviews().end(),
        [](const std::shared_ptr<UIView>& v) { return !v->isHidden() && v->alpha() > 0; });
    out[add(out, Kind::progress, place, shared)].note =
        bouncing ? "indeterminate" : percent(progress->progress());
    return false;
  }
  if (auto* spinner = dynamic_cast<UIActivityIndicatorView*>(&view)) {
    out[add(out, Kind::activity, place, shared)].note =
        spinner->isAnimating() ? "spinning" : "stopped";
    return false;
  }
  return false;
}

}  // namespace platform::screen_walk
