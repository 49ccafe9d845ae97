/*
 * Builds table cells and section header/footer views. Each constructor gives its view a content
 * view that fills the owner and resizes with it. The standard labels and image view are made only
 * on first access and are added to that content view, so a cell whose labels are never touched
 * never gets them. The selection, highlight and editing setters only record state, and their
 * animated flag has no effect. debugDescription adds the reuse identifier and label text to the
 * base view's description when they are present.
 */
#include "platform/uikit/UITableViewCell.h"

#include "platform/foundation/Log.h"

namespace platform {

namespace {

// Runs from the constructors' initializer lists, after the UIView base is built, so bounds() is
// already the owner's frame. The flexible width and height mask keeps the content view matching
// the owner when the owner is resized.
std::shared_ptr<UIView> makeContentView(UIView& owner) {
  auto content = std::make_shared<UIView>(owner.bounds());
  content->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                               UIViewAutoresizing::flexibleHeight);
  owner.addSubview(content);
  return content;
}

}  // namespace

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier,
                                 CGRect frame)
    : UIView(frame),
      reuseIdentifier_(std::move(reuseIdentifier)),
      style_(style),
      contentView_(makeContentView(*this)),
      fittingHeight_(frame.height()) {}

UILabel& UITableViewCell::textLabel() {
  // Inset 15 points on each side: for the default 320x44 cell the label sits at x 15 with width
  // 290 and height 44, and only its width follows later resizes.
  if (!textLabel_) {
    textLabel_ =
        std::make_shared<UILabel>(CGRect::make(15, 0, bounds().width() - 30, bounds().height()));
    textLabel_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth);
    contentView_->addSubview(textLabel_);
  }
  return *textLabel_;
}

UILabel* UITableViewCell::detailTextLabel() {
  // The default style gets nullptr and nothing is created. Other styles get the lower half: for
  // 320x44 that is y 22 and height 22.
  if (style_ == UITableViewCellStyle::defaultStyle) return nullptr;
  if (!detailTextLabel_) {
    detailTextLabel_ = std::make_shared<UILabel>(
        CGRect::make(15, bounds().height() / 2, bounds().width() - 30, bounds().height() / 2));
    detailTextLabel_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth);
    contentView_->addSubview(detailTextLabel_);
  }
  return detailTextLabel_.get();
}

UIImageView& UITableViewCell::imageView() {
  if (!imageView_) {
    // A square as tall as the cell at the left edge (44x44 for the default frame), with no
    // autoresizing mask set.
    imageView_ =
        std::make_shared<UIImageView>(CGRect::make(0, 0, bounds().height(), bounds().height()));
    contentView_->addSubview(imageView_);
  }
  return *imageView_;
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view) {
  // The old accessory is detached first, so passing nullptr just removes it. The accessory goes on
  // the cell itself, not on the content view.
  if (accessoryView_) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) addSubview(accessoryView_);
}

void UITableViewCell::setSelected(bool selected, bool animated) {
  (void)animated;
  selected_ = selected;
}

void UITableViewCell::setHighlighted(bool highlighted, bool animated) {
  (void)animated;
  highlighted_ = highlighted;
}

void UITableViewCell::setEditing(bool editing, bool animated) {
  (void)animated;
  editing_ = editing;
}

std::string UITableViewCell::debugDescription() const {
  std::string d = UIView::debugDescription();
  // Each part is appended only when present and is formatted by debugForm.
  if (!reuseIdentifier_.empty()) d += " " + debugForm(reuseIdentifier_);
  if (textLabel_ && textLabel_->hasText()) d += " " + debugForm(textLabel_->text());
  return d;
}

UITableViewHeaderFooterView::UITableViewHeaderFooterView(std::string reuseIdentifier, CGRect frame)
    : UIView(frame),
      reuseIdentifier_(std::move(reuseIdentifier)),
      contentView_(makeContentView(*this)) {}

UILabel& UITableViewHeaderFooterView::textLabel() {
  if (!textLabel_) {
    textLabel_ =
        std::make_shared<UILabel>(CGRect::make(15, 0, bounds().width() - 30, bounds().height()));
    textLabel_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth);
    contentView_->addSubview(textLabel_);
  }
  return *textLabel_;
}

// Unlike the cell's version, this always returns a label. It covers the same full-height rectangle
// as textLabel and has no autoresizing mask.
UILabel& UITableViewHeaderFooterView::detailTextLabel() {
  if (!detailTextLabel_) {
    detailTextLabel_ =
        std::make_shared<UILabel>(CGRect::make(15, 0, bounds().width() - 30, bounds().height()));
    contentView_->addSubview(detailTextLabel_);
  }
  return *detailTextLabel_;
}

std::string UITableViewHeaderFooterView::debugDescription() const {
  std::string d = UIView::debugDescription();
  if (textLabel_ && textLabel_->hasText()) d += " " + debugForm(textLabel_->text());
  return d;
}

}  // namespace platform
