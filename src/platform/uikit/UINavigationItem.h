// What a controller shows in the navigation bar while it is on top: title or title view, left
// and right bar button items, back button settings and prompt.
//
// Models the platform's UINavigationItem as state.
// Ownership: a controller owns its navigation item (shared_ptr, the bar shares it while the
// controller is in a navigation stack); the item shares its bar button items and title view.
// Not modelled: search controllers, large titles.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIView.h"

namespace platform {

class UINavigationBar;

class UINavigationItem final {
 public:
  UINavigationItem() = default;
  explicit UINavigationItem(std::string title) : title_(std::move(title)) {}
  UINavigationItem(const UINavigationItem&) = delete;
  UINavigationItem& operator=(const UINavigationItem&) = delete;

  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::shared_ptr<UIView>& titleView() const { return titleView_; }
  // While the item is the top item of a navigation bar, its title view is in the bar.
  void setTitleView(std::shared_ptr<UIView> view);
  const std::optional<std::string>& prompt() const { return prompt_; }
  void setPrompt(std::optional<std::string> prompt) { prompt_ = std::move(prompt); }

  // The first left/right item, or nullptr.
  std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const;
  void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
  std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const;
  void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated = false);
  const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items,
                             bool animated = false);
  const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const {
    return right_;
  }
  void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items,
                              bool animated = false);
  const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item) { back_ = std::move(item); }
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides, bool animated = false) {
    (void)animated;
    hidesBackButton_ = hides;
  }
  bool leftItemsSupplementBackButton() const { return supplement_; }
  void setLeftItemsSupplementBackButton(bool supplement) { supplement_ = supplement; }

 private:
  friend class UINavigationBar;
  UINavigationBar* bar_ = nullptr;  // the bar that holds the item, if any (not owned)
  std::optional<std::string> title_;
  std::shared_ptr<UIView> titleView_;
  std::optional<std::string> prompt_;
  std::vector<std::shared_ptr<UIBarButtonItem>> left_;
  std::vector<std::shared_ptr<UIBarButtonItem>> right_;
  std::shared_ptr<UIBarButtonItem> back_;
  bool hidesBackButton_ = false;
  bool supplement_ = false;
};

}  // namespace platform
