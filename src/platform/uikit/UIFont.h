// A font as the platform's font class models it: a face name at a point size.
//
// The fonts an app may name are those its bundle carries: the registry is the list of face names
// in the bundle's resources/fonts.txt (one name per line; blank lines and lines starting with "#"
// are skipped), read on first use. The system fonts are always present. A name outside the
// registry gives no font, as on the platform.
// lineHeight() is the natural line height of the face at its size (ascent + descent + leading):
// the face's line-height factor times the point size.
// Not modelled: glyph metrics beyond the line height, font descriptors, dynamic type, traits.
// Thread contract: a plain value; the registry is read once under a lock, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class UIFont final {
 public:
  // The named face at the given size, or nothing when the bundle does not carry that face.
  static std::optional<UIFont> fontWithName(std::string_view name, double size);
  // The platform's text face at the given size.
  static UIFont systemFontOfSize(double size);
  static UIFont boldSystemFontOfSize(double size);
  // The standard size of the system font (14 points).
  static double systemFontSize();
  // The face names of the registry in file order, the system faces first.
  static std::vector<std::string> registeredFontNames();

  const std::string& name() const { return name_; }
  // Same as name(): the platform calls it fontName.
  const std::string& fontName() const { return name_; }
  double pointSize() const { return pointSize_; }
  double lineHeight() const { return pointSize_ * lineHeightFactor_; }
  UIFont fontWithSize(double size) const;

  // "Name size" with the size in %g form, for tests and screen dumps.
  std::string toString() const;

  bool operator==(const UIFont&) const = default;

 private:
  UIFont(std::string name, double size, double lineHeightFactor);

  std::string name_;
  double pointSize_ = 0;
  double lineHeightFactor_ = 1;
};

}  // namespace platform
