// Geometry value types: points, sizes, rectangles, edge insets and affine transforms.
//
// Models the platform's geometry structures (CGPoint, CGSize, CGRect, UIEdgeInsets,
// CGAffineTransform) with CGFloat as double. Rectangles keep their origin and size as given (a
// negative width is kept); the min/max accessors read them as the platform's CGRectGet…
// functions do, on the standardised rectangle.
// Thread contract: plain values; any thread.
#pragma once

#include <string>

namespace platform {

using CGFloat = double;

struct CGPoint {
  CGFloat x = 0;
  CGFloat y = 0;
  bool operator==(const CGPoint&) const = default;
  // "(x, y)" in %g form.
  std::string toString() const;
};

struct CGSize {
  CGFloat width = 0;
  CGFloat height = 0;
  bool operator==(const CGSize&) const = default;
  // "(w, h)" in %g form.
  std::string toString() const;
};

struct CGRect {
  CGPoint origin;
  CGSize size;

  static CGRect make(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
    return CGRect{{x, y}, {width, height}};
  }
  static CGRect zero() { return {}; }

  CGFloat minX() const;
  CGFloat maxX() const;
  CGFloat midX() const { return (minX() + maxX()) / 2; }
  CGFloat minY() const;
  CGFloat maxY() const;
  CGFloat midY() const { return (minY() + maxY()) / 2; }
  CGFloat width() const { return size.width < 0 ? -size.width : size.width; }
  CGFloat height() const { return size.height < 0 ? -size.height : size.height; }
  CGPoint center() const { return {midX(), midY()}; }
  bool isEmpty() const { return size.width == 0 || size.height == 0; }
  bool containsPoint(CGPoint p) const;
  bool intersects(const CGRect& other) const;
  CGRect offsetBy(CGFloat dx, CGFloat dy) const;
  CGRect insetBy(CGFloat dx, CGFloat dy) const;

  bool operator==(const CGRect&) const = default;
  // "(x, y, w, h)" in %g form.
  std::string toString() const;
};

inline CGRect CGRectMake(CGFloat x, CGFloat y, CGFloat width, CGFloat height) {
  return CGRect::make(x, y, width, height);
}
inline CGPoint CGPointMake(CGFloat x, CGFloat y) {
  return {x, y};
}
inline CGSize CGSizeMake(CGFloat width, CGFloat height) {
  return {width, height};
}
inline constexpr CGRect CGRectZero{};
inline constexpr CGPoint CGPointZero{};
inline constexpr CGSize CGSizeZero{};

struct UIEdgeInsets {
  CGFloat top = 0;
  CGFloat left = 0;
  CGFloat bottom = 0;
  CGFloat right = 0;
  bool operator==(const UIEdgeInsets&) const = default;
  // The rectangle shrunk by the insets (UIEdgeInsetsInsetRect).
  CGRect inset(const CGRect& rect) const;
  // "{top, left, bottom, right}" in %g form.
  std::string toString() const;
};

inline UIEdgeInsets UIEdgeInsetsMake(CGFloat top, CGFloat left, CGFloat bottom, CGFloat right) {
  return {top, left, bottom, right};
}
inline constexpr UIEdgeInsets UIEdgeInsetsZero{};

// An affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct CGAffineTransform {
  CGFloat a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static CGAffineTransform identity() { return {}; }
  static CGAffineTransform makeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }
  static CGAffineTransform makeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }
  static CGAffineTransform makeRotation(CGFloat radians);
  bool isIdentity() const { return *this == CGAffineTransform{}; }
  // This transform followed by `other`.
  CGAffineTransform concat(const CGAffineTransform& other) const;
  // The transform that undoes this one; a transform that cannot be inverted (determinant 0)
  // is returned unchanged, as the platform does.
  CGAffineTransform invert() const;
  CGPoint apply(CGPoint p) const;
  // The smallest rectangle holding the four transformed corners of `rect`.
  CGRect applyToRect(const CGRect& rect) const;

  bool operator==(const CGAffineTransform&) const = default;
  // "[a b c d tx ty]" in %g form.
  std::string toString() const;
};

inline constexpr CGAffineTransform CGAffineTransformIdentity{};

}  // namespace platform
