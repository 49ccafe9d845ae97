/*
 * Creates layout constraints through a factory that fills in every field except priority,
 * identifier and active, which keep their defaults until set, and prints them as one line of text
 * for tests.
 */
#include "platform/uikit/NSLayoutConstraint.h"

#include <cstdio>

#include "platform/uikit/UIView.h"

namespace platform {

std::shared_ptr<NSLayoutConstraint> NSLayoutConstraint::constraintWithItem(
    UIView* firstItem, NSLayoutAttribute firstAttribute, NSLayoutRelation relation,
    UIView* secondItem, NSLayoutAttribute secondAttribute, CGFloat multiplier, CGFloat constant) {
  auto c = std::make_shared<NSLayoutConstraint>();
  c->firstItem_ = firstItem;
  c->firstAttribute_ = firstAttribute;
  c->relation_ = relation;
  c->secondItem_ = secondItem;
  c->secondAttribute_ = secondAttribute;
  c->multiplier_ = multiplier;
  c->constant_ = constant;
  return c;
}

// Attributes print as their raw enum numbers and the items are not printed: identifier "h", height
// equal to notAnAttribute times 1 plus 44 reads "h: 8 = 0 * 1 + 44". snprintf truncates text
// longer than the buffer.
std::string NSLayoutConstraint::toString() const {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, "%s: %d %s %d * %g + %g", identifier_.c_str(),
                static_cast<int>(firstAttribute_),
                relation_ == NSLayoutRelation::equal             ? "="
                : relation_ == NSLayoutRelation::lessThanOrEqual ? "<="
                                                                 : ">=",
                static_cast<int>(secondAttribute_), multiplier_, constant_);
  return buffer;
}

}  // namespace platform
