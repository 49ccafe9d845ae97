/*
 * Keeps the item's bar button lists and passes title view changes on to the bar that holds the
 * item. The single-item setters replace a whole list with zero or one item, and the single-item
 * getters read its front, so both kinds of accessor see the same list. Every animated flag is
 * ignored.
 */
#include "platform/uikit/UINavigationItem.h"

#include "platform/uikit/UINavigationBar.h"

namespace platform {

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view) {
  titleView_ = std::move(view);
  // Without a bar the view is only stored; with one, the bar updates the title view it shows.
  if (bar_) bar_->updateTitleView();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::leftBarButtonItem() const {
  return left_.empty() ? nullptr : left_.front();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated) {
  (void)animated;
  left_.clear();
  // A null item leaves the list empty, so setLeftBarButtonItem(nullptr) clears all left items.
  if (item) left_.push_back(std::move(item));
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::rightBarButtonItem() const {
  return right_.empty() ? nullptr : right_.front();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item, bool animated) {
  (void)animated;
  right_.clear();
  if (item) right_.push_back(std::move(item));
}

void UINavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items,
                                             bool animated) {
  (void)animated;
  left_ = std::move(items);
}

void UINavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items,
                                              bool animated) {
  (void)animated;
  right_ = std::move(items);
}

}  // namespace platform
