// A button of a navigation bar or toolbar.
//
// Models the platform's UIBarButtonItem as state: title, image, style, system item, custom view,
// enabled, tint colour, width, title text attributes per control state, and one target-action
// (an item has a single target and action; setting them replaces the previous pair). A user's
// tap (UserInput::tapBarButtonItem) sends the action with the item as sender.
// Ownership: the navigation item that shows it shares it (shared_ptr); the target is not owned
// (TargetAction.h).
// Not modelled: drawing, menus, the item's position in the bar.
// Thread contract: main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/TargetAction.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

namespace platform {

enum class UIBarButtonItemStyle : int { plain = 0, bordered = 1, done = 2 };

enum class UIBarButtonSystemItem : int {
  done = 0,
  cancel = 1,
  edit = 2,
  save = 3,
  add = 4,
  flexibleSpace = 5,
  fixedSpace = 6,
  compose = 7,
  reply = 8,
  action = 9,
  organize = 10,
  bookmarks = 11,
  search = 12,
  refresh = 13,
  stop = 14,
  camera = 15,
  trash = 16,
  play = 17,
  pause = 18,
  rewind = 19,
  fastForward = 20,
  undo = 21,
  redo = 22,
};

class UIBarButtonItem : public std::enable_shared_from_this<UIBarButtonItem> {
 public:
  UIBarButtonItem() = default;
  UIBarButtonItem(std::string title, UIBarButtonItemStyle style)
      : title_(std::move(title)), style_(style) {}
  UIBarButtonItem(std::shared_ptr<const UIImage> image, UIBarButtonItemStyle style)
      : image_(std::move(image)), style_(style) {}
  explicit UIBarButtonItem(UIBarButtonSystemItem item) : systemItem_(item) {}
  explicit UIBarButtonItem(std::shared_ptr<UIView> customView)
      : customView_(std::move(customView)) {}
  virtual ~UIBarButtonItem() = default;
  UIBarButtonItem(const UIBarButtonItem&) = delete;
  UIBarButtonItem& operator=(const UIBarButtonItem&) = delete;

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::shared_ptr<const UIImage>& image() const { return image_; }
  void setImage(std::shared_ptr<const UIImage> image) { image_ = std::move(image); }
  UIBarButtonItemStyle style() const { return style_; }
  void setStyle(UIBarButtonItemStyle style) { style_ = style; }
  const std::optional<UIBarButtonSystemItem>& systemItem() const { return systemItem_; }
  const std::shared_ptr<UIView>& customView() const { return customView_; }
  void setCustomView(std::shared_ptr<UIView> view) { customView_ = std::move(view); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  const std::optional<UIColor>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<UIColor> c) { tintColor_ = std::move(c); }
  CGFloat width() const { return width_; }
  void setWidth(CGFloat width) { width_ = width; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  void setTitleTextAttributes(std::optional<NSAttributes> attributes, UIControlState state);
  // The attributes set for the state (the normal state's when the state has none).
  std::optional<NSAttributes> titleTextAttributesForState(UIControlState state) const;

  // Sets the target and action (a member function taking nothing or the item), replacing the
  // previous pair.
  template <typename T, typename A>
  void setTarget(T* target, A action) {
    actions_.clear();
    actions_.add(target, action, 1);
    targetSet_ = true;
  }
  // A closure in place of a target and action.
  void setAction(std::function<void(UIBarButtonItem&)> action) {
    actions_.clear();
    if (action) actions_.addClosure(std::move(action), 1);
    targetSet_ = static_cast<bool>(action);
  }
  bool hasAction() const { return targetSet_; }
  // Sends the action (what a tap does once UserInput has checked the item can be tapped).
  void sendAction();

  // "title" or "[image name]" or "[system item N]" or "[custom view]".
  std::string debugDescription() const;

 private:
  std::optional<std::string> title_;
  std::shared_ptr<const UIImage> image_;
  UIBarButtonItemStyle style_ = UIBarButtonItemStyle::plain;
  std::optional<UIBarButtonSystemItem> systemItem_;
  std::shared_ptr<UIView> customView_;
  bool enabled_ = true;
  std::optional<UIColor> tintColor_;
  CGFloat width_ = 0;
  int tag_ = 0;
  std::map<unsigned, NSAttributes> titleTextAttributes_;
  ActionList<UIBarButtonItem> actions_;
  bool targetSet_ = false;
};

}  // namespace platform
