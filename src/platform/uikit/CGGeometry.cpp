/*
 * Implements the geometry helpers: text forms, edges read from standardised rectangles, hit and
 * overlap tests, and affine transform algebra. Every text form goes through number(), so a
 * negative zero prints as 0.
 */
#include "platform/uikit/CGGeometry.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/NumberText.h"

namespace platform {

namespace {

// A coordinate as numberText prints it, but never "-0".
std::string number(CGFloat v) {
  // -0.0 compares equal to 0, so it is replaced by a plain 0.0 before printing.
  return numberText(v == 0 ? 0.0 : v);
}

}  // namespace

std::string CGPoint::toString() const {
  return "(" + number(x) + ", " + number(y) + ")";
}

std::string CGSize::toString() const {
  return "(" + number(width) + ", " + number(height) + ")";
}

// A negative size is read from the far edge: origin x 10 with width -4 gives minX 6 and maxX 10.
CGFloat CGRect::minX() const {
  return std::min(origin.x, origin.x + size.width);
}
CGFloat CGRect::maxX() const {
  return std::max(origin.x, origin.x + size.width);
}
CGFloat CGRect::minY() const {
  return std::min(origin.y, origin.y + size.height);
}
CGFloat CGRect::maxY() const {
  return std::max(origin.y, origin.y + size.height);
}

bool CGRect::containsPoint(CGPoint p) const {
  // The test is half-open, so a point on the max edge is outside: (0, 0, 10, 10) holds (0, 0) but
  // not (10, 5).
  return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool CGRect::intersects(const CGRect& other) const {
  // A rectangle with a zero side never intersects. The strict comparisons mean rectangles that
  // only share an edge do not intersect either.
  if (isEmpty() || other.isEmpty()) return false;
  return minX() < other.maxX() && other.minX() < maxX() && minY() < other.maxY() &&
         other.minY() < maxY();
}

CGRect CGRect::offsetBy(CGFloat dx, CGFloat dy) const {
  return make(origin.x + dx, origin.y + dy, size.width, size.height);
}

CGRect CGRect::insetBy(CGFloat dx, CGFloat dy) const {
  // Starts from the standardised rectangle: (0, 0, 100, 50) inset by (10, 5) gives (10, 5, 80,
  // 40), and negative amounts grow it.
  return make(minX() + dx, minY() + dy, width() - 2 * dx, height() - 2 * dy);
}

std::string CGRect::toString() const {
  return "(" + number(origin.x) + ", " + number(origin.y) + ", " + number(size.width) + ", " +
         number(size.height) + ")";
}

CGRect UIEdgeInsets::inset(const CGRect& rect) const {
  // Unlike insetBy, this uses the origin and size as stored, without standardising.
  return CGRect::make(rect.origin.x + left, rect.origin.y + top, rect.size.width - left - right,
                      rect.size.height - top - bottom);
}

std::string UIEdgeInsets::toString() const {
  return "{" + number(top) + ", " + number(left) + ", " + number(bottom) + ", " + number(right) +
         "}";
}

CGAffineTransform CGAffineTransform::makeRotation(CGFloat radians) {
  const CGFloat c = std::cos(radians);
  const CGFloat s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

CGAffineTransform CGAffineTransform::concat(const CGAffineTransform& o) const {
  // Row-vector product, so a point goes through this transform first and then through o.
  return {a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
          c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
}

CGAffineTransform CGAffineTransform::invert() const {
  const CGFloat det = a * d - b * c;
  if (det == 0) return *this;
  return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
}

CGPoint CGAffineTransform::apply(CGPoint p) const {
  return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

CGRect CGAffineTransform::applyToRect(const CGRect& rect) const {
  // A quarter-turn rotation of (0, 0, 2, 1) maps the corners to about (0, 0), (0, 2), (-1, 0) and
  // (-1, 2), giving the box (-1, 0, 1, 2).
  const CGPoint corners[4] = {apply({rect.minX(), rect.minY()}), apply({rect.maxX(), rect.minY()}),
                              apply({rect.minX(), rect.maxY()}), apply({rect.maxX(), rect.maxY()})};
  CGFloat minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const CGPoint& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return CGRect::make(minX, minY, maxX - minX, maxY - minY);
}

std::string CGAffineTransform::toString() const {
  return "[" + number(a) + " " + number(b) + " " + number(c) + " " + number(d) + " " + number(tx) +
         " " + number(ty) + "]";
}

}  // namespace platform
