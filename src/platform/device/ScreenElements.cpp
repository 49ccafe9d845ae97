#include "platform/device/ScreenElements.h"

#include <cstdio>

#include "platform/services/MFMessageComposeViewController.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIProgressView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"

namespace platform {

namespace {

using Kind = ScreenElement::Kind;

std::string buttonText(const UIButton& button) {
  if (auto styled = button.currentAttributedTitle()) return styled->string();
  return button.currentTitle().value_or("");
}

// The first text a view shows: its own (label, button) or its first descendant's.
std::string firstText(const UIView& view) {
  if (auto* label = dynamic_cast<const UILabel*>(&view)) {
    if (!label->text().empty()) return label->text();
  }
  if (auto* button = dynamic_cast<const UIButton*>(&view)) return buttonText(*button);
  for (auto& sub : view.subviews()) {
    if (sub->isHidden()) continue;
    if (std::string text = firstText(*sub); !text.empty()) return text;
  }
  return "";
}

std::string itemText(const UIBarButtonItem& item) {
  if (item.title() && !item.title()->empty()) return *item.title();
  if (item.customView()) {
    if (std::string text = firstText(*item.customView()); !text.empty()) return text;
  }
  return item.debugDescription();
}

// Whether a later sibling that a person would take for a card (a screen's view, or a view with
// an opaque background) lies over the whole of `view`.
const UIView* coveringSibling(const UIView& view) {
  const UIView* parent = view.superview();
  if (!parent) return nullptr;
  bool after = false;
  for (auto& sibling : parent->subviews()) {
    if (sibling.get() == &view) {
      after = true;
      continue;
    }
    if (!after || sibling->isHidden() || sibling->alpha() < 0.01) continue;
    const auto bg = sibling->backgroundColor();
    double alpha = 0;
    const bool opaque = bg && bg->getRed(nullptr, nullptr, nullptr, &alpha) && alpha >= 1;
    if (!sibling->owningViewController() && !opaque) continue;
    const CGRect mine = view.frame();
    const CGRect theirs = sibling->frame();
    if (theirs.minX() <= mine.minX() && theirs.minY() <= mine.minY() &&
        theirs.maxX() >= mine.maxX() && theirs.maxY() >= mine.maxY()) {
      return sibling.get();
    }
  }
  return nullptr;
}

std::string percent(float value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%.0f%%", double(value) * 100);
  return buffer;
}

class Walker {
 public:
  explicit Walker(std::vector<ScreenElement>& out) : out_(out) {}

  void walkWindow(UIWindow& window) {
    int layer = 0;
    for (auto& sub : window.subviews()) {
      walk(*sub, 0, layer, true, "");
      ++layer;
    }
  }

 private:
  ScreenElement& add(Kind kind, int depth, int layer, bool visible, const std::string& why,
                     std::shared_ptr<UIView> view) {
    ScreenElement e;
    e.kind = kind;
    e.depth = depth;
    e.layer = layer;
    e.visible = visible;
    e.whyNotVisible = why;
    e.view = std::move(view);
    out_.push_back(std::move(e));
    return out_.back();
  }

  void walk(UIView& view, int depth, int layer, bool visible, std::string why) {
    if (visible) {
      if (view.isHidden()) {
        visible = false;
        why = view.debugDescription() + " is hidden";
      } else if (view.alpha() < 0.01) {
        visible = false;
        why = view.debugDescription() + " is transparent";
      } else if (const UIView* cover = coveringSibling(view)) {
        visible = false;
        why = view.debugDescription() + " is covered by " + cover->debugDescription();
      }
    }
    auto shared = view.sharedFromThis();

    if (UIViewController* owner = view.owningViewController()) {
      auto controller = owner->sharedFromThis();
      if (auto* alert = dynamic_cast<UIAlertController*>(owner)) {
        auto& e = add(Kind::alert, depth, layer, visible, why, shared);
        e.text = alert->title().value_or("");
        e.note = alert->message().value_or("");
        e.controller = controller;
        for (auto& action : alert->actions()) {
          auto& a = add(Kind::alertAction, depth + 1, layer, visible, why, shared);
          a.text = action->title().value_or("");
          a.controller = controller;
          if (!action->isEnabled()) a.note = "disabled";
        }
        return;
      }
      if (auto* composer = dynamic_cast<MFMessageComposeViewController*>(owner)) {
        auto& e = add(Kind::composer, depth, layer, visible, why, shared);
        e.text = composer->body();
        for (auto& r : composer->recipients()) e.note += (e.note.empty() ? "" : ", ") + r;
        e.controller = controller;
        return;
      }
      auto& e = add(Kind::screen, depth, layer, visible, why, shared);
      e.text = owner->title().value_or("");
      e.controller = controller;
      ++depth;
      if (auto* nav = dynamic_cast<UINavigationController*>(owner)) {
        walkNavigationBar(*nav, depth, layer, visible, why);
      }
    }

    if (auto* label = dynamic_cast<UILabel*>(&view)) {
      if (!label->text().empty())
        add(Kind::label, depth, layer, visible, why, shared).text = label->text();
    } else if (auto* button = dynamic_cast<UIButton*>(&view)) {
      auto& e = add(Kind::button, depth, layer, visible, why, shared);
      e.text = buttonText(*button);
      if (e.text.empty() && button->currentImage())
        e.note = "[" + button->currentImage()->name() + "]";
      if (!button->isEnabled()) e.note += std::string(e.note.empty() ? "" : " ") + "disabled";
      if (button->isSelected()) e.note += std::string(e.note.empty() ? "" : " ") + "selected";
      return;  // its title label is part of it
    } else if (auto* toggle = dynamic_cast<UISwitch*>(&view)) {
      auto& e = add(Kind::toggle, depth, layer, visible, why, shared);
      e.note = toggle->isOn() ? "on" : "off";
      if (!toggle->isEnabled()) e.note += " disabled";
      return;
    } else if (auto* field = dynamic_cast<UITextField*>(&view)) {
      auto& e = add(Kind::textField, depth, layer, visible, why, shared);
      e.text = field->text();
      if (e.text.empty()) {
        if (field->attributedPlaceholder()) {
          e.text = field->attributedPlaceholder()->string();
        } else {
          e.text = field->placeholder().value_or("");
        }
        e.note = "placeholder";
      }
      if (field->isEditing()) e.note += std::string(e.note.empty() ? "" : " ") + "editing";
      if (!field->isEnabled()) e.note += std::string(e.note.empty() ? "" : " ") + "disabled";
      return;
    } else if (auto* textView = dynamic_cast<UITextView*>(&view)) {
      auto& e = add(Kind::textView, depth, layer, visible, why, shared);
      e.text = textView->text();
      if (textView->isEditing()) e.note = "editing";
      return;
    } else if (auto* segmented = dynamic_cast<UISegmentedControl*>(&view)) {
      for (int i = 0; i < segmented->numberOfSegments(); ++i) {
        auto& e = add(Kind::segment, depth, layer, visible, why, shared);
        e.text = segmented->titleForSegmentAtIndex(i).value_or("");
        e.index = i;
        if (i == segmented->selectedSegmentIndex()) e.note = "selected";
        if (!segmented->isEnabled() || !segmented->isEnabledForSegmentAtIndex(i)) {
          e.note += std::string(e.note.empty() ? "" : " ") + "disabled";
        }
      }
      return;
    } else if (auto* tabBar = dynamic_cast<UITabBar*>(&view)) {
      auto* owner = dynamic_cast<UITabBarController*>(tabBar->delegate());
      for (size_t i = 0; i < tabBar->items().size(); ++i) {
        const auto& item = tabBar->items()[i];
        auto& e = add(Kind::tab, depth, layer, visible, why, shared);
        e.text = item->title().value_or("");
        e.index = int(i);
        if (item.get() == tabBar->selectedItem()) e.note = "selected";
        if (owner) e.controller = owner->sharedFromThis();
      }
      return;
    } else if (auto* progress = dynamic_cast<UIProgressView*>(&view)) {
      add(Kind::progress, depth, layer, visible, why, shared).note = percent(progress->progress());
    } else if (auto* spinner = dynamic_cast<UIActivityIndicatorView*>(&view)) {
      add(Kind::activity, depth, layer, visible, why, shared).note =
          spinner->isAnimating() ? "spinning" : "stopped";
    } else if (auto* table = dynamic_cast<UITableView*>(&view)) {
      walkTable(*table, depth, layer, visible, why);
      return;
    } else if (dynamic_cast<UINavigationBar*>(&view)) {
      return;  // listed with its navigation controller's screen
    }

    auto subviews = view.subviews();
    for (auto& sub : subviews) walk(*sub, depth, layer, visible, why);
  }

  void walkNavigationBar(UINavigationController& nav, int depth, int layer, bool visible,
                         std::string why) {
    UINavigationBar& bar = nav.navigationBar();
    if (visible && bar.isHidden()) {
      visible = false;
      why = "the navigation bar of " + nav.debugDescription() + " is hidden";
    }
    auto top = nav.topViewController();
    UINavigationItem* item = bar.topItem();
    auto& e = add(Kind::navigationBar, depth, layer, visible, why, bar.sharedFromThis());
    e.controller = nav.sharedFromThis();
    if (item) {
      e.text = item->title().value_or("");
      if (e.text.empty() && item->titleView()) e.text = firstText(*item->titleView());
    }
    if (bar.showsBackButton()) {
      auto& b = add(Kind::backButton, depth + 1, layer, visible, why, bar.sharedFromThis());
      b.text = bar.backButtonTitle();
      b.controller = nav.sharedFromThis();
    }
    if (!item || !top) return;
    for (auto* list : {&item->leftBarButtonItems(), &item->rightBarButtonItems()}) {
      for (auto& barItem : *list) {
        auto& b = add(Kind::barButton, depth + 1, layer, visible, why, bar.sharedFromThis());
        b.text = itemText(*barItem);
        b.note = list == &item->leftBarButtonItems() ? "left" : "right";
        if (!barItem->isEnabled()) b.note += " disabled";
        b.item = barItem;
        b.controller = top;
      }
    }
  }

  void walkTable(UITableView& table, int depth, int layer, bool visible, const std::string& why) {
    auto shared = std::static_pointer_cast<UITableView>(table.sharedFromThis());
    add(Kind::table, depth, layer, visible, why, shared).table = shared;
    int lastSection = -1;
    for (const NSIndexPath& path : table.indexPathsForVisibleRows()) {
      if (path.section != lastSection) {
        lastSection = path.section;
        std::string title;
        if (auto header = table.headerViewForSection(path.section)) title = firstText(*header);
        if (title.empty() && table.dataSource()) {
          title = table.dataSource()->titleForHeaderInSection(table, path.section).value_or("");
        }
        if (!title.empty()) {
          auto& s = add(Kind::section, depth + 1, layer, visible, why, shared);
          s.text = title;
          s.table = shared;
          s.indexPath = path;
        }
      }
      auto cell = table.cellForRowAtIndexPath(path);
      if (!cell) continue;
      auto& r = add(Kind::row, depth + 1, layer, visible, why, cell);
      r.table = shared;
      r.indexPath = path;
      collectTexts(*cell, r.texts);
      for (auto& t : r.texts) r.text += (r.text.empty() ? "" : " | ") + t;
      if (cell->isSelected()) r.note = "selected";
    }
  }

  static void collectTexts(const UIView& view, std::vector<std::string>& texts) {
    if (view.isHidden() || view.alpha() < 0.01) return;
    if (auto* label = dynamic_cast<const UILabel*>(&view)) {
      if (!label->text().empty()) texts.push_back(label->text());
      return;
    }
    if (auto* button = dynamic_cast<const UIButton*>(&view)) {
      if (std::string t = buttonText(*button); !t.empty()) texts.push_back(t);
      return;
    }
    for (auto& sub : view.subviews()) collectTexts(*sub, texts);
  }

  std::vector<ScreenElement>& out_;
};

}  // namespace

bool isTappable(const ScreenElement& e) {
  switch (e.kind) {
    case ScreenElement::Kind::button:
    case ScreenElement::Kind::toggle:
    case ScreenElement::Kind::backButton:
    case ScreenElement::Kind::barButton:
    case ScreenElement::Kind::row:
    case ScreenElement::Kind::alertAction:
    case ScreenElement::Kind::label:
    case ScreenElement::Kind::textField:
    case ScreenElement::Kind::textView:
    case ScreenElement::Kind::segment:
    case ScreenElement::Kind::tab:
      return true;
    default:
      return false;
  }
}

std::vector<ScreenElement> screenElements(UIWindow& window) {
  std::vector<ScreenElement> out;
  Walker(out).walkWindow(window);
  return out;
}

}  // namespace platform
