/*
 * Records whether the row is last and moves its shadow's left inset to match.
 */
#include "card/MoreInfoTableViewCell.h"

void MoreInfoTableViewCell::setLast(bool last) {
  last_ = last;
  if (auto constraint = shadowLeftConstraint.lock())
    constraint->setConstant(last ? 0 : kInsetShadow);
}
