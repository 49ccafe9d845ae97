// A button: a control with a title, styled title, colours and images per control state.
//
// Models the platform's UIButton as state: per state (normal, highlighted, disabled, selected
// and their combinations) a title, a styled title, a title colour and images; a state without
// its own value shows the normal state's, as on the platform. titleLabel() shows the current
// title (the styled one when set) and keeps settings such as the number of lines.
// Not modelled: drawing, layout of the title and image within the button.
// Thread contract: main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace platform {

enum class UIButtonType : int {
  custom = 0,
  system = 1,
  detailDisclosure = 2,
  infoLight = 3,
  infoDark = 4,
  contactAdd = 5,
};

class UIButton : public UIControl {
 public:
  explicit UIButton(CGRect frame = {}, UIButtonType type = UIButtonType::custom);
  static std::shared_ptr<UIButton> buttonWithType(UIButtonType type);

  UIButtonType buttonType() const { return type_; }

  void setTitle(std::optional<std::string> title, UIControlState state);
  std::optional<std::string> titleForState(UIControlState state) const;
  void setAttributedTitle(std::optional<NSAttributedString> title, UIControlState state);
  std::optional<NSAttributedString> attributedTitleForState(UIControlState state) const;
  void setTitleColor(std::optional<UIColor> colour, UIControlState state);
  std::optional<UIColor> titleColorForState(UIControlState state) const;
  void setImage(std::shared_ptr<const UIImage> image, UIControlState state);
  std::shared_ptr<const UIImage> imageForState(UIControlState state) const;
  void setBackgroundImage(std::shared_ptr<const UIImage> image, UIControlState state);
  std::shared_ptr<const UIImage> backgroundImageForState(UIControlState state) const;

  // The values for the current state.
  std::optional<std::string> currentTitle() const { return titleForState(state()); }
  std::optional<NSAttributedString> currentAttributedTitle() const {
    return attributedTitleForState(state());
  }
  std::shared_ptr<const UIImage> currentImage() const { return imageForState(state()); }

  // The label that shows the current title; created with the button.
  UILabel& titleLabel() { return *titleLabel_; }
  const UILabel& titleLabel() const { return *titleLabel_; }
  UIImageView& imageView() { return *imageView_; }

  UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
  void setContentEdgeInsets(UIEdgeInsets insets) { contentEdgeInsets_ = insets; }
  UIEdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
  void setTitleEdgeInsets(UIEdgeInsets insets) { titleEdgeInsets_ = insets; }
  UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
  void setImageEdgeInsets(UIEdgeInsets insets) { imageEdgeInsets_ = insets; }
  bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
  void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;

  std::string debugDescription() const override;

 private:
  template <typename V>
  static std::optional<V> lookup(const std::map<unsigned, V>& values, UIControlState state);
  void updateContent();

  UIButtonType type_;
  std::map<unsigned, std::string> titles_;
  std::map<unsigned, NSAttributedString> attributedTitles_;
  std::map<unsigned, UIColor> titleColors_;
  std::map<unsigned, std::shared_ptr<const UIImage>> images_;
  std::map<unsigned, std::shared_ptr<const UIImage>> backgroundImages_;
  std::shared_ptr<UILabel> titleLabel_;
  std::shared_ptr<UIImageView> imageView_;
  UIEdgeInsets contentEdgeInsets_;
  UIEdgeInsets titleEdgeInsets_;
  UIEdgeInsets imageEdgeInsets_;
  bool adjustsImageWhenHighlighted_ = true;
};

}  // namespace platform
