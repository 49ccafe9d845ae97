/*
 * Renders paragraph styles and alignments as short text for tests: only settings that differ from
 * the defaults appear, in a fixed order, separated by single blanks, and a style with none gives
 * "default".
 */
#include "platform/uikit/NSParagraphStyle.h"

#include <cstdio>

namespace platform {
namespace {

void addSetting(std::string& out, const char* name, double value) {
  // Zero is every numeric default, so it is left out; a blank goes before a setting only when text
  // precedes it, and %g prints 0.85 as "0.85" and 2.0 as "2".
  if (value == 0) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%s=%g", out.empty() ? "" : " ", name, value);
  out += buf;
}

}  // namespace

const char* toString(NSTextAlignment alignment) {
  switch (alignment) {
    case NSTextAlignment::left:
      return "left";
    case NSTextAlignment::center:
      return "center";
    case NSTextAlignment::right:
      return "right";
    case NSTextAlignment::justified:
      return "justified";
    case NSTextAlignment::natural:
      return "natural";
  }
  // Reached only by a value outside the five named ones, such as one cast from a raw int.
  return "unknown";
}

std::string NSParagraphStyle::toString() const {
  std::string out;
  // Natural alignment is the default, so it is not printed.
  if (alignment_ != NSTextAlignment::natural) {
    out += std::string("alignment=") + platform::toString(alignment_);
  }
  addSetting(out, "lineHeightMultiple", lineHeightMultiple_);
  addSetting(out, "lineSpacing", lineSpacing_);
  addSetting(out, "minimumLineHeight", minimumLineHeight_);
  addSetting(out, "maximumLineHeight", maximumLineHeight_);
  addSetting(out, "paragraphSpacing", paragraphSpacing_);
  return out.empty() ? "default" : out;
}

}  // namespace platform
