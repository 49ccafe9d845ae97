/*
 * Keeps a label's plain and styled text in step: plain text is stored alone, and styled text is
 * stored together with its characters as plain text. attributedText builds styled text on demand
 * from the label's font, colour and alignment.
 */
#include "platform/uikit/UILabel.h"

#include "platform/foundation/Log.h"

namespace platform {

UILabel::UILabel(CGRect frame) : UIView(frame), font_(UIFont::systemFontOfSize(17)) {
  setUserInteractionEnabled(false);
}

std::string UILabel::text() const {
  if (attributedText_) return attributedText_->string();
  return text_.value_or("");
}

void UILabel::setText(std::optional<std::string> text) {
  // Styled text is dropped first so that text() and attributedText() follow the new plain text.
  attributedText_.reset();
  text_ = std::move(text);
  setNeedsDisplay();
}

std::optional<NSAttributedString> UILabel::attributedText() const {
  if (attributedText_) return attributedText_;
  // Nothing is returned only when neither form is set; an empty string that was set still gives
  // styled text.
  if (!text_) return std::nullopt;
  NSAttributes attributes;
  attributes.font = font_;
  attributes.foregroundColor = textColor_;
  NSMutableParagraphStyle paragraph;
  paragraph.setAlignment(alignment_);
  attributes.paragraphStyle = paragraph;
  return NSAttributedString(*text_, attributes);
}

void UILabel::setAttributedText(std::optional<NSAttributedString> text) {
  if (text) {
    // The characters are kept as plain text so that hasText and text() agree with the styled text.
    text_ = text->string();
  } else {
    text_.reset();
  }
  attributedText_ = std::move(text);
  setNeedsDisplay();
}

std::string UILabel::debugDescription() const {
  return UIView::debugDescription() + " " + debugForm(text());
}

}  // namespace platform
