// A tab's item in a tab bar: title, images, badge, title text attributes per control state and
// the title's position adjustment.
//
// Models the platform's UITabBarItem as state. Each controller owns its tab bar item
// (UIViewController::tabBarItem); the tab bar shares it.
// Thread contract: main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"

namespace platform {

struct UIOffset {
  CGFloat horizontal = 0;
  CGFloat vertical = 0;
  bool operator==(const UIOffset&) const = default;
};

class UITabBarItem final {
 public:
  UITabBarItem() = default;
  UITabBarItem(std::optional<std::string> title, std::shared_ptr<const UIImage> image, int tag)
      : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}
  UITabBarItem(const UITabBarItem&) = delete;
  UITabBarItem& operator=(const UITabBarItem&) = delete;

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::shared_ptr<const UIImage>& image() const { return image_; }
  void setImage(std::shared_ptr<const UIImage> image) { image_ = std::move(image); }
  const std::shared_ptr<const UIImage>& selectedImage() const { return selectedImage_; }
  void setSelectedImage(std::shared_ptr<const UIImage> image) { selectedImage_ = std::move(image); }
  const std::optional<std::string>& badgeValue() const { return badge_; }
  void setBadgeValue(std::optional<std::string> badge) { badge_ = std::move(badge); }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  UIOffset titlePositionAdjustment() const { return titleAdjustment_; }
  void setTitlePositionAdjustment(UIOffset offset) { titleAdjustment_ = offset; }

  void setTitleTextAttributes(std::optional<NSAttributes> attributes, UIControlState state) {
    if (attributes) {
      attributes_[static_cast<unsigned>(state)] = std::move(*attributes);
    } else {
      attributes_.erase(static_cast<unsigned>(state));
    }
  }
  // The attributes set for exactly that state, or nothing.
  std::optional<NSAttributes> titleTextAttributesForState(UIControlState state) const {
    auto it = attributes_.find(static_cast<unsigned>(state));
    if (it == attributes_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::optional<std::string> title_;
  std::shared_ptr<const UIImage> image_;
  std::shared_ptr<const UIImage> selectedImage_;
  std::optional<std::string> badge_;
  int tag_ = 0;
  bool enabled_ = true;
  UIOffset titleAdjustment_;
  std::map<unsigned, NSAttributes> attributes_;
};

}  // namespace platform
