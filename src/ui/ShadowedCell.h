// A table cell drawn as a card with a shadow strip whose leading edge can be moved in and back.
//
// The cell's scene connects `shadowView` and `shadowLeadingConstraint` (the constraint that
// places the shadow view's leading edge). awakeFromNib records that constraint's constant as
// the default inset; setShadowInset sets another constant and setDefaultShadowInset puts the
// default back. An inset persists across reuse of the cell until the default is restored. A
// cell without the constraint outlet ignores the calls; a cell made in code has a default
// inset of 0.
// Ownership: both outlets are weak references to objects the cell's views own.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/uikit/NSLayoutConstraint.h"
#include "platform/uikit/UITableViewCell.h"
#include "ui/ShadowView.h"

class ShadowedCell : public platform::UITableViewCell {
 public:
  explicit ShadowedCell(
      platform::UITableViewCellStyle style = platform::UITableViewCellStyle::defaultStyle,
      std::string reuseIdentifier = "",
      platform::CGRect frame = platform::CGRect::make(0, 0, 320, 44))
      : UITableViewCell(style, std::move(reuseIdentifier), frame) {}

  // Outlets.
  std::weak_ptr<ShadowView> shadowView;
  std::weak_ptr<platform::NSLayoutConstraint> shadowLeadingConstraint;

  platform::CGFloat defaultShadowLead() const { return defaultShadowLead_; }

  void awakeFromNib() override;
  void setShadowInset(platform::CGFloat inset);
  void setDefaultShadowInset();

 private:
  platform::CGFloat defaultShadowLead_ = 0;
};
