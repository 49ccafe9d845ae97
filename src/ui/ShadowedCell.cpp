/*
 * Moves the shadow's leading constraint. awakeFromNib reads the default constant from the scene,
 * and the setters write a new constant or the default one. Each step acts only while the weak
 * outlet still resolves.
 */
#include "ui/ShadowedCell.h"

void ShadowedCell::awakeFromNib() {
  UITableViewCell::awakeFromNib();
  if (auto constraint = shadowLeadingConstraint.lock()) defaultShadowLead_ = constraint->constant();
}

void ShadowedCell::setShadowInset(platform::CGFloat inset) {
  if (auto constraint = shadowLeadingConstraint.lock()) constraint->setConstant(inset);
}

void ShadowedCell::setDefaultShadowInset() {
  if (auto constraint = shadowLeadingConstraint.lock()) constraint->setConstant(defaultShadowLead_);
}
