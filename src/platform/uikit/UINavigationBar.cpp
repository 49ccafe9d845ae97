#include "platform/uikit/UINavigationBar.h"

namespace platform {

bool UINavigationBar::showsBackButton() const {
  const UINavigationItem* top = topItem();
  if (!top || !backItem() || top->hidesBackButton()) return false;
  return top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton();
}

std::string UINavigationBar::backButtonTitle() const {
  const UINavigationItem* back = backItem();
  if (!back) return "";
  if (back->backBarButtonItem() && back->backBarButtonItem()->title()) {
    return *back->backBarButtonItem()->title();
  }
  if (back->title()) return *back->title();
  return "Back";
}

}  // namespace platform
