/*
 * Keeps each navigation item's pointer back to the bar, shows the top item's title view centred in
 * the bar, and works out whether the back button shows and what it says.
 */
#include "platform/uikit/UINavigationBar.h"

#include <algorithm>

#include "platform/uikit/UIKitTexts.h"

namespace platform {

UINavigationBar::~UINavigationBar() {
  // Only items that still point at this bar are cleared, since an item may have moved to another
  // bar since.
  for (auto& item : items_) {
    if (item->bar_ == this) item->bar_ = nullptr;
  }
}

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items) {
  for (auto& item : items_) {
    if (item->bar_ == this) item->bar_ = nullptr;
  }
  items_ = std::move(items);
  for (auto& item : items_) item->bar_ = this;
  updateTitleView();
}

void UINavigationBar::updateTitleView() {
  UINavigationItem* top = topItem();
  std::shared_ptr<UIView> wanted = top ? top->titleView() : nullptr;
  // Nothing changes when the same view is still attached; a wanted view that was removed elsewhere
  // is placed again.
  if (wanted == shownTitleView_ && (!wanted || wanted->superview() == this)) return;
  if (shownTitleView_ && shownTitleView_->superview() == this)
    shownTitleView_->removeFromSuperview();
  shownTitleView_ = wanted;
  if (!wanted) return;
  CGRect frame = wanted->frame();
  const CGFloat width = std::min(frame.width(), bounds().width());
  const CGFloat height = std::min(frame.height(), bounds().height());
  // The view is clamped to the bar's bounds and centred: a 100x30 view in a 320x44 bar gets the
  // frame (110, 7, 100, 30).
  frame =
      CGRect::make((bounds().width() - width) / 2, (bounds().height() - height) / 2, width, height);
  wanted->setFrame(frame);
  addSubview(wanted);
}

bool UINavigationBar::showsBackButton() const {
  const UINavigationItem* top = topItem();
  if (!top || !backItem() || top->hidesBackButton()) return false;
  // Without left items the back button shows; with them it shows only when they supplement it.
  return top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton();
}

std::string UINavigationBar::backButtonTitle() const {
  const UINavigationItem* back = backItem();
  if (!back) return "";
  // The title comes from the back item's own back button, then the back item's title, and
  // otherwise the localised "Back".
  if (back->backBarButtonItem() && back->backBarButtonItem()->title()) {
    return *back->backBarButtonItem()->title();
  }
  if (back->title()) return *back->title();
  return uikitText(UIKitText::back);
}

}  // namespace platform
