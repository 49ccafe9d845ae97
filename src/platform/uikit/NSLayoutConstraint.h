// A layout constraint as a value a view owns: items, attributes, multiplier, constant,
// priority, identifier and whether it is active.
//
// Models the platform's NSLayoutConstraint as the app reads and writes it: screens keep
// (non-owning) references to constraints that storyboards created and change their constants;
// tests read the constants back. The view that holds a constraint (UIView::addConstraint) owns
// it; the items are non-owning pointers to views that must outlive the constraint's use.
// Not modelled: solving. No frame changes when a constant changes; the scene factories lay out
// frames themselves.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/uikit/CGGeometry.h"

namespace platform {

class UIView;

enum class NSLayoutAttribute : int {
  notAnAttribute = 0,
  left = 1,
  right = 2,
  top = 3,
  bottom = 4,
  leading = 5,
  trailing = 6,
  width = 7,
  height = 8,
  centerX = 9,
  centerY = 10,
  lastBaseline = 11,
};

enum class NSLayoutRelation : int { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

inline constexpr float UILayoutPriorityRequired = 1000;
inline constexpr float UILayoutPriorityDefaultHigh = 750;
inline constexpr float UILayoutPriorityDefaultLow = 250;

class NSLayoutConstraint final {
 public:
  static std::shared_ptr<NSLayoutConstraint> constraintWithItem(
      UIView* firstItem, NSLayoutAttribute firstAttribute, NSLayoutRelation relation,
      UIView* secondItem, NSLayoutAttribute secondAttribute, CGFloat multiplier, CGFloat constant);

  UIView* firstItem() const { return firstItem_; }
  NSLayoutAttribute firstAttribute() const { return firstAttribute_; }
  NSLayoutRelation relation() const { return relation_; }
  UIView* secondItem() const { return secondItem_; }
  NSLayoutAttribute secondAttribute() const { return secondAttribute_; }
  CGFloat multiplier() const { return multiplier_; }

  CGFloat constant() const { return constant_; }
  void setConstant(CGFloat constant) { constant_ = constant; }
  float priority() const { return priority_; }
  void setPriority(float priority) { priority_ = priority; }
  const std::string& identifier() const { return identifier_; }
  void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }
  bool isActive() const { return active_; }
  void setActive(bool active) { active_ = active; }

  // "identifier: first.attr = second.attr * m + c" for tests.
  std::string toString() const;

 private:
  UIView* firstItem_ = nullptr;
  NSLayoutAttribute firstAttribute_ = NSLayoutAttribute::notAnAttribute;
  NSLayoutRelation relation_ = NSLayoutRelation::equal;
  UIView* secondItem_ = nullptr;
  NSLayoutAttribute secondAttribute_ = NSLayoutAttribute::notAnAttribute;
  CGFloat multiplier_ = 1;
  CGFloat constant_ = 0;
  float priority_ = UILayoutPriorityRequired;
  std::string identifier_;
  bool active_ = true;
};

}  // namespace platform
