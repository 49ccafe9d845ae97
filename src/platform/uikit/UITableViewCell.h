// A table row's view: content view, standard labels, accessory and selection state.
//
// Models the platform's UITableViewCell as state: reuse identifier, style, content view (where
// subviews go), text and detail labels and image view (made on first use), accessory type and
// view, selection style, selected/highlighted/editing state, background views, and the
// prepareForReuse hook the table calls when it hands out a reused cell. fittingHeight() is the
// height the table gives the row under automatic row heights: the height the cell was created
// with (its prototype's), unless a cell class computes its own.
// Storyboard prototypes may carry a selection action (a segue) that the table runs when a user
// selects the row, before the delegate's didSelectRow, as on the platform.
// Ownership: the table owns visible and pooled cells; the cell owns its subviews.
// Not modelled: swipe actions (a services stand-in adds them), reordering, focus.
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

namespace platform {

enum class UITableViewCellStyle : int { defaultStyle = 0, value1 = 1, value2 = 2, subtitle = 3 };
enum class UITableViewCellSelectionStyle : int { none = 0, blue = 1, gray = 2, defaultStyle = 3 };
enum class UITableViewCellAccessoryType : int {
  none = 0,
  disclosureIndicator = 1,
  detailDisclosureButton = 2,
  checkmark = 3,
  detailButton = 4,
};
enum class UITableViewCellEditingStyle : int { none = 0, deleteStyle = 1, insert = 2 };

class UITableViewCell : public UIView {
 public:
  explicit UITableViewCell(UITableViewCellStyle style = UITableViewCellStyle::defaultStyle,
                           std::string reuseIdentifier = "",
                           CGRect frame = CGRect::make(0, 0, 320, 44));

  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
  UITableViewCellStyle style() const { return style_; }

  UIView& contentView() { return *contentView_; }
  const std::shared_ptr<UIView>& contentViewPointer() const { return contentView_; }
  UILabel& textLabel();
  // nullptr for the default style, as on the platform.
  UILabel* detailTextLabel();
  UIImageView& imageView();

  UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
  void setAccessoryType(UITableViewCellAccessoryType type) { accessoryType_ = type; }
  const std::shared_ptr<UIView>& accessoryView() const { return accessoryView_; }
  void setAccessoryView(std::shared_ptr<UIView> view);
  UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
  void setSelectionStyle(UITableViewCellSelectionStyle s) { selectionStyle_ = s; }
  const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<UIView> view) { backgroundView_ = std::move(view); }
  const std::shared_ptr<UIView>& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(std::shared_ptr<UIView> v) {
    selectedBackgroundView_ = std::move(v);
  }
  UIEdgeInsets separatorInset() const { return separatorInset_; }
  void setSeparatorInset(UIEdgeInsets insets) { separatorInset_ = insets; }
  int indentationLevel() const { return indentationLevel_; }
  void setIndentationLevel(int level) { indentationLevel_ = level; }

  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { setSelected(selected, false); }
  virtual void setSelected(bool selected, bool animated);
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted, bool animated);
  bool isEditing() const { return editing_; }
  virtual void setEditing(bool editing, bool animated);

  virtual void prepareForReuse() {}
  // The row height under automatic row heights.
  virtual CGFloat fittingHeight() const { return fittingHeight_; }
  void setFittingHeight(CGFloat height) { fittingHeight_ = height; }

  // Storyboard prototypes: what selecting the row does besides the delegate (a segue).
  std::function<void(UITableViewCell&)>& selectionAction() { return selectionAction_; }

  std::string debugDescription() const override;

 private:
  std::string reuseIdentifier_;
  UITableViewCellStyle style_;
  std::shared_ptr<UIView> contentView_;
  std::shared_ptr<UILabel> textLabel_;
  std::shared_ptr<UILabel> detailTextLabel_;
  std::shared_ptr<UIImageView> imageView_;
  UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryType::none;
  std::shared_ptr<UIView> accessoryView_;
  UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyle::defaultStyle;
  std::shared_ptr<UIView> backgroundView_;
  std::shared_ptr<UIView> selectedBackgroundView_;
  UIEdgeInsets separatorInset_{0, 15, 0, 0};
  int indentationLevel_ = 0;
  bool selected_ = false;
  bool highlighted_ = false;
  bool editing_ = false;
  CGFloat fittingHeight_;
  std::function<void(UITableViewCell&)> selectionAction_;
};

// A section header or footer view that tables reuse.
class UITableViewHeaderFooterView : public UIView {
 public:
  explicit UITableViewHeaderFooterView(std::string reuseIdentifier = "",
                                       CGRect frame = CGRect::make(0, 0, 320, 28));
  const std::string& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
  UIView& contentView() { return *contentView_; }
  UILabel& textLabel();
  UILabel& detailTextLabel();
  const std::shared_ptr<UIView>& backgroundView() const { return backgroundView_; }
  void setBackgroundView(std::shared_ptr<UIView> view) { backgroundView_ = std::move(view); }
  virtual void prepareForReuse() {}
  std::string debugDescription() const override;

 private:
  std::string reuseIdentifier_;
  std::shared_ptr<UIView> contentView_;
  std::shared_ptr<UILabel> textLabel_;
  std::shared_ptr<UILabel> detailTextLabel_;
  std::shared_ptr<UIView> backgroundView_;
};

}  // namespace platform
