// The map kit's value types: a pin (annotation), the animation a pin is added with, and a
// visible region of the map.
//
// Models the SKMaps kit's SKAnnotation, SKAnimationSettings and SKCoordinateRegion as plain
// values: a pin has a 32-bit identifier, a type (the kit's built-in pin pictures are numbered),
// a location and the kit's other defaults (minimum zoom level 5, no offset, no custom view). A
// region is a centre and a zoom level, the kit's web-map zoom: at zoom z the whole world is
// 256 · 2^z points wide (SKMapView.h turns regions into points).
// Not modelled: custom annotation views, offsets' effect on drawing, annotation titles (the kit
// has none; callouts carry the texts).
// Thread contract: values; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/services/CLLocation.h"
#include "platform/uikit/CGGeometry.h"

namespace platform {

class SKAnnotation final {
 public:
  int32_t identifier() const { return identifier_; }
  void setIdentifier(int32_t identifier) { identifier_ = identifier; }
  int annotationType() const { return annotationType_; }
  void setAnnotationType(int type) { annotationType_ = type; }
  CLLocationCoordinate2D location() const { return location_; }
  void setLocation(CLLocationCoordinate2D location) { location_ = location; }
  float minZoomLevel() const { return minZoomLevel_; }
  void setMinZoomLevel(float level) { minZoomLevel_ = level; }
  CGPoint offset() const { return offset_; }
  void setOffset(CGPoint offset) { offset_ = offset; }

  bool operator==(const SKAnnotation&) const = default;

 private:
  int32_t identifier_ = 0;
  int annotationType_ = 0;
  CLLocationCoordinate2D location_;
  float minZoomLevel_ = 5;
  CGPoint offset_;
};

struct SKAnimationSettings {
  int animationType = 0;        // 0: none
  int animationEasingType = 0;  // 0: linear
  double duration = 0;          // seconds

  bool operator==(const SKAnimationSettings&) const = default;
};

struct SKCoordinateRegion {
  CLLocationCoordinate2D center;
  float zoomLevel = 0;

  bool operator==(const SKCoordinateRegion&) const = default;
  // "21.350000,-79.370000 zoom 5.1".
  std::string toString() const;
};

}  // namespace platform
