// An information row of the more-information screen: a header, a value and an optional third
// label above a shadow line.
//
// Setting `last` marks the last row of a group: its shadow runs the full width (inset 0);
// other rows' shadows are inset by 30 points.
// Ownership: the outlets are weak references into the cell's own views and constraints.
// Thread contract: main thread only.
#pragma once

#include <memory>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

class MoreInfoTableViewCell : public platform::UITableViewCell {
 public:
  static constexpr platform::CGFloat kInsetShadow = 30;

  using UITableViewCell::UITableViewCell;

  // Outlets.
  std::weak_ptr<platform::UILabel> headerLabel;
  std::weak_ptr<platform::UILabel> label;
  std::weak_ptr<platform::UILabel> optionalLabel;
  std::weak_ptr<platform::UIView> shadowView;
  std::weak_ptr<platform::NSLayoutConstraint> shadowLeftConstraint;

  bool last() const { return last_; }
  void setLast(bool last);

 private:
  bool last_ = false;
};
