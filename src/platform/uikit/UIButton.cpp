/*
 * Implements a button whose title, styled title, title colour, image and background image are kept
 * per control state, in maps keyed by the state bits. Each setter, and each change of enabled,
 * selected or highlighted, runs updateContent. updateContent looks up the current state's values
 * and pushes them into the title label and image view made in the constructor; the background
 * image is only stored and looked up. Lookups try the exact state, then a single state it
 * contains, then normal.
 */
#include "platform/uikit/UIButton.h"

#include "platform/foundation/Log.h"

namespace platform {

UIButton::UIButton(CGRect frame, UIButtonType type)
    : UIControl(frame),
      type_(type),
      titleLabel_(std::make_shared<UILabel>(CGRect{{0, 0}, frame.size})),
      imageView_(std::make_shared<UIImageView>(CGRect{})) {
  // System buttons use a 15-point system font and every other type 18. The label resizes with the
  // button, and the image view is added first so the label lies above it.
  titleLabel_->setFont(UIFont::systemFontOfSize(type == UIButtonType::system ? 15 : 18));
  titleLabel_->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                   UIViewAutoresizing::flexibleHeight);
  titleLabel_->setTextAlignment(NSTextAlignment::center);
  if (type == UIButtonType::custom) {
    // A custom button's normal title colour starts white; other types have no entry and fall back
    // on the tint colour.
    titleColors_[0] = UIColor::whiteColor();
  }
  addSubview(imageView_);
  addSubview(titleLabel_);
  updateContent();
}

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType type) {
  return std::make_shared<UIButton>(CGRect{}, type);
}

template <typename V>
std::optional<V> UIButton::lookup(const std::map<unsigned, V>& values, UIControlState state) {
  auto it = values.find(static_cast<unsigned>(state));
  if (it != values.end()) return it->second;
  // Combined states fall back on a single one of their states, then on normal.
  for (UIControlState single :
       {UIControlState::disabled, UIControlState::selected, UIControlState::highlighted}) {
    if (!hasAny(state, single)) continue;
    it = values.find(static_cast<unsigned>(single));
    if (it != values.end() && state != single) return it->second;
  }
  it = values.find(0);
  if (it != values.end()) return it->second;
  return std::nullopt;
}

void UIButton::setTitle(std::optional<std::string> title, UIControlState state) {
  if (title) {
    titles_[static_cast<unsigned>(state)] = std::move(*title);
  } else {
    titles_.erase(static_cast<unsigned>(state));
  }
  updateContent();
}

std::optional<std::string> UIButton::titleForState(UIControlState state) const {
  return lookup(titles_, state);
}

void UIButton::setAttributedTitle(std::optional<NSAttributedString> title, UIControlState state) {
  if (title) {
    attributedTitles_[static_cast<unsigned>(state)] = std::move(*title);
  } else {
    attributedTitles_.erase(static_cast<unsigned>(state));
  }
  updateContent();
}

std::optional<NSAttributedString> UIButton::attributedTitleForState(UIControlState state) const {
  return lookup(attributedTitles_, state);
}

void UIButton::setTitleColor(std::optional<UIColor> colour, UIControlState state) {
  if (colour) {
    titleColors_[static_cast<unsigned>(state)] = *colour;
  } else {
    titleColors_.erase(static_cast<unsigned>(state));
  }
  updateContent();
}

std::optional<UIColor> UIButton::titleColorForState(UIControlState state) const {
  if (auto c = lookup(titleColors_, state)) return c;
  // A system button's title takes the tint colour.
  if (type_ != UIButtonType::custom) return tintColor();
  return std::nullopt;
}

void UIButton::setImage(std::shared_ptr<const UIImage> image, UIControlState state) {
  if (image) {
    images_[static_cast<unsigned>(state)] = std::move(image);
  } else {
    images_.erase(static_cast<unsigned>(state));
  }
  updateContent();
}

std::shared_ptr<const UIImage> UIButton::imageForState(UIControlState state) const {
  // A missing entry gives a null image rather than an empty optional.
  return lookup(images_, state).value_or(nullptr);
}

// No updateContent here: nothing in this class shows the background image.
void UIButton::setBackgroundImage(std::shared_ptr<const UIImage> image, UIControlState state) {
  if (image) {
    backgroundImages_[static_cast<unsigned>(state)] = std::move(image);
  } else {
    backgroundImages_.erase(static_cast<unsigned>(state));
  }
}

std::shared_ptr<const UIImage> UIButton::backgroundImageForState(UIControlState state) const {
  return lookup(backgroundImages_, state).value_or(nullptr);
}

void UIButton::setEnabled(bool enabled) {
  UIControl::setEnabled(enabled);
  updateContent();
}

void UIButton::setSelected(bool selected) {
  UIControl::setSelected(selected);
  updateContent();
}

void UIButton::setHighlighted(bool highlighted) {
  UIControl::setHighlighted(highlighted);
  updateContent();
}

void UIButton::updateContent() {
  if (!titleLabel_) return;
  // A styled title takes precedence; the title colour is set only on the plain-title path.
  if (auto styled = currentAttributedTitle()) {
    titleLabel_->setAttributedText(*styled);
  } else {
    titleLabel_->setText(currentTitle());
    if (auto colour = titleColorForState(state())) titleLabel_->setTextColor(*colour);
  }
  imageView_->setImage(currentImage());
}

std::string UIButton::debugDescription() const {
  // The label's text, which is the title shown for the current state.
  std::string title = titleLabel_->text();
  return UIView::debugDescription() + " " + debugForm(title) + (isEnabled() ? "" : " (disabled)") +
         (isSelected() ? " (selected)" : "");
}

}  // namespace platform
