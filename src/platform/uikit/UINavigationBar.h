// The bar at the top of a navigation controller: the stack of navigation items and the bar's
// appearance.
//
// Models the platform's UINavigationBar as state: its items (the navigation items of the
// controllers in the stack, bottom first), top and back item, the back button a user sees,
// tint and bar tint colours, title text attributes, translucency, style, background and shadow
// images. The top item's title view is a subview of the bar, centred in it (so a text field
// there can be edited); it changes with the top item and with the item's setTitleView.
// Ownership: the bar shares the navigation items with their controllers, and the top item's
// title view with it.
// Not modelled: drawing, layout of the bar button items, the back-indicator images.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIView.h"

namespace platform {

enum class UIBarStyle : int { defaultStyle = 0, black = 1 };

class UINavigationBar : public UIView {
 public:
  explicit UINavigationBar(CGRect frame = CGRect::make(0, 20, 320, 44)) : UIView(frame) {}
  ~UINavigationBar() override;

  const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<UINavigationItem>> items);
  // Puts the top item's title view into the bar (UINavigationItem calls it on a change).
  void updateTitleView();
  UINavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back().get(); }
  UINavigationItem* backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2].get();
  }
  // Whether a back button shows: a back item exists, the top item does not hide it, and its
  // left items do not replace it.
  bool showsBackButton() const;
  // The back button's title: the back item's back bar button title, else its title, else
  // "Back".
  std::string backButtonTitle() const;

  const std::optional<UIColor>& barTintColor() const { return barTintColor_; }
  void setBarTintColor(std::optional<UIColor> c) { barTintColor_ = std::move(c); }
  const std::optional<NSAttributes>& titleTextAttributes() const { return titleTextAttributes_; }
  void setTitleTextAttributes(std::optional<NSAttributes> a) {
    titleTextAttributes_ = std::move(a);
  }
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }
  UIBarStyle barStyle() const { return barStyle_; }
  void setBarStyle(UIBarStyle style) { barStyle_ = style; }
  const std::shared_ptr<const UIImage>& shadowImage() const { return shadowImage_; }
  void setShadowImage(std::shared_ptr<const UIImage> image) { shadowImage_ = std::move(image); }
  const std::shared_ptr<const UIImage>& backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(std::shared_ptr<const UIImage> image) {
    backgroundImage_ = std::move(image);
  }

 private:
  std::vector<std::shared_ptr<UINavigationItem>> items_;
  std::shared_ptr<UIView> shownTitleView_;
  std::optional<UIColor> barTintColor_;
  std::optional<NSAttributes> titleTextAttributes_;
  bool translucent_ = true;
  UIBarStyle barStyle_ = UIBarStyle::defaultStyle;
  std::shared_ptr<const UIImage> shadowImage_;
  std::shared_ptr<const UIImage> backgroundImage_;
};

}  // namespace platform
