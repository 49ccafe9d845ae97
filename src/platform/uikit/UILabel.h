// A label: a view that shows plain or styled text.
//
// Models the platform's UILabel as state: the text (plain, or styled as NSAttributedString),
// font, text colour, alignment, number of lines and line-break mode. Setting plain text drops
// styled text; setting styled text sets the plain text to its characters. attributedText() of
// a plain text is that text with the label's font, colour and alignment as its attributes.
// Not modelled: text measurement and drawing; sizeThatFits answers the current size.
// Thread contract: main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

namespace platform {

enum class NSLineBreakMode : int {
  byWordWrapping = 0,
  byCharWrapping = 1,
  byClipping = 2,
  byTruncatingHead = 3,
  byTruncatingTail = 4,
  byTruncatingMiddle = 5,
};

class UILabel : public UIView {
 public:
  explicit UILabel(CGRect frame = {});

  // The plain text ("" when none is set).
  std::string text() const;
  bool hasText() const { return text_.has_value() || attributedText_.has_value(); }
  virtual void setText(std::optional<std::string> text);
  // The styled text, or the plain text with the label's attributes, or nothing.
  std::optional<NSAttributedString> attributedText() const;
  // True when the text was set as styled text.
  bool isStyled() const { return attributedText_.has_value(); }
  virtual void setAttributedText(std::optional<NSAttributedString> text);

  const UIFont& font() const { return font_; }
  void setFont(UIFont font) { font_ = std::move(font); }
  const UIColor& textColor() const { return textColor_; }
  void setTextColor(std::optional<UIColor> colour) {
    textColor_ = colour.value_or(UIColor::blackColor());
  }
  NSTextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(NSTextAlignment alignment) { alignment_ = alignment; }
  // 0 means as many lines as needed.
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines) { numberOfLines_ = lines; }
  NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(NSLineBreakMode mode) { lineBreakMode_ = mode; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  const std::optional<UIColor>& highlightedTextColor() const { return highlightedTextColor_; }
  void setHighlightedTextColor(std::optional<UIColor> c) { highlightedTextColor_ = std::move(c); }
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSize_ = adjusts; }
  CGFloat minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(CGFloat factor) { minimumScaleFactor_ = factor; }
  CGFloat preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
  void setPreferredMaxLayoutWidth(CGFloat width) { preferredMaxLayoutWidth_ = width; }

  std::string debugDescription() const override;

 private:
  std::optional<std::string> text_;
  std::optional<NSAttributedString> attributedText_;
  UIFont font_;
  UIColor textColor_ = UIColor::blackColor();
  NSTextAlignment alignment_ = NSTextAlignment::natural;
  int numberOfLines_ = 1;
  NSLineBreakMode lineBreakMode_ = NSLineBreakMode::byTruncatingTail;
  bool enabled_ = true;
  bool highlighted_ = false;
  std::optional<UIColor> highlightedTextColor_;
  bool adjustsFontSize_ = false;
  CGFloat minimumScaleFactor_ = 0;
  CGFloat preferredMaxLayoutWidth_ = 0;
};

}  // namespace platform
