// Paragraph settings of styled text, as the platform's paragraph style models them.
//
// NSParagraphStyle is the read-only value a run of styled text carries; NSMutableParagraphStyle
// adds the setters and starts from the platform defaults (natural alignment, every spacing and
// height 0, a line-height multiple of 0, which means the font's natural line height).
// Not modelled: tab stops, line-break and hyphenation settings, writing direction.
// Thread contract: a plain value; any thread.
#pragma once

#include <string>

#include "platform/uikit/NSTextAlignment.h"

namespace platform {

class NSParagraphStyle {
 public:
  // The platform defaults.
  static NSParagraphStyle defaultParagraphStyle() { return {}; }

  NSTextAlignment alignment() const { return alignment_; }
  double lineHeightMultiple() const { return lineHeightMultiple_; }
  double lineSpacing() const { return lineSpacing_; }
  double minimumLineHeight() const { return minimumLineHeight_; }
  double maximumLineHeight() const { return maximumLineHeight_; }
  double paragraphSpacing() const { return paragraphSpacing_; }

  // The settings that differ from the defaults, e.g. "alignment=center lineHeightMultiple=0.85";
  // "default" when none does. For tests.
  std::string toString() const;

  bool operator==(const NSParagraphStyle&) const = default;

 protected:
  NSTextAlignment alignment_ = NSTextAlignment::natural;
  double lineHeightMultiple_ = 0;
  double lineSpacing_ = 0;
  double minimumLineHeight_ = 0;
  double maximumLineHeight_ = 0;
  double paragraphSpacing_ = 0;
};

class NSMutableParagraphStyle final : public NSParagraphStyle {
 public:
  NSMutableParagraphStyle() = default;
  explicit NSMutableParagraphStyle(const NSParagraphStyle& style) : NSParagraphStyle(style) {}

  void setAlignment(NSTextAlignment alignment) { alignment_ = alignment; }
  void setLineHeightMultiple(double multiple) { lineHeightMultiple_ = multiple; }
  void setLineSpacing(double spacing) { lineSpacing_ = spacing; }
  void setMinimumLineHeight(double height) { minimumLineHeight_ = height; }
  void setMaximumLineHeight(double height) { maximumLineHeight_ = height; }
  void setParagraphSpacing(double spacing) { paragraphSpacing_ = spacing; }
};

}  // namespace platform
