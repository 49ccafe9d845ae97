/*
 * Keeps the first non-empty background colour and repaints with it on every later set.
 */
#include "ui/ShadowView.h"

void ShadowView::setBackgroundColor(std::optional<platform::UIColor> colour) {
  if (!defaultBGColor_) defaultBGColor_ = std::move(colour);
  UIView::setBackgroundColor(defaultBGColor_);
}
