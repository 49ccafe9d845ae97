// A parsed style sheet: the styles of a screen's markup elements, by tag name.
//
// A sheet is one line of rules such as
//   "p { font-name: OpenSans; font-size: 12; } i { font-name: Zarbuto-Icons; }b { color: red; }"
// Rule: a tag name of word characters and "-", then a body in braces on one line. Property:
// a name, ":" directly after it, at least one blank, the value up to ";". Properties:
// "font-name", "font-size", "color" (colour notation), "alignment"/"align"/"text-alignment"
// (left, center, right, justified, natural), "line-height" (a line-height multiple) and
// "baseline-offset". Text that matches no rule or property, unknown properties and values that
// do not read are passed over in silence; only an unreadable colour prints a console line.
// A later rule for a tag replaces an earlier one whole. Numbers are read independently of the
// device's locale ("-", digits, "." and a fraction) and kept at single precision.
// Thread contract: built on one thread, then immutable; share it with std::shared_ptr<const>.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/StyleSpec.h"

class RichString final {
 public:
  // From one sheet.
  explicit RichString(std::string_view styleSheet);
  // From several sheets, joined in order with nothing between them.
  explicit RichString(const std::vector<std::string>& styleSheets);
  RichString(std::initializer_list<std::string_view> styleSheets);

  static std::shared_ptr<const RichString> make(std::string_view styleSheet) {
    return std::make_shared<const RichString>(styleSheet);
  }
  static std::shared_ptr<const RichString> make(const std::vector<std::string>& styleSheets) {
    return std::make_shared<const RichString>(styleSheets);
  }
  static std::shared_ptr<const RichString> make(std::initializer_list<std::string_view> sheets) {
    return std::make_shared<const RichString>(sheets);
  }

  const std::map<std::string, StyleSpec, std::less<>>& styleMap() const { return styleMap_; }
  // The style of a tag (exact, case-sensitive), or null when the sheet has no rule for it.
  const StyleSpec* lookup(std::string_view tag) const;

  // The style one rule body gives, e.g. " font-name: OpenSans; font-size: 12; ".
  static StyleSpec parseStyle(std::string_view body);

 private:
  std::map<std::string, StyleSpec, std::less<>> styleMap_;
};
