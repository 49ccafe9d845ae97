// A geographical position as the location services report it.
//
// Models the platform's CLLocationCoordinate2D and CLLocation as value types: a coordinate in
// degrees (WGS 84), the horizontal accuracy in metres (negative: invalid) and when it was
// measured.
// Not modelled: altitude, vertical accuracy, course, speed, floor, distance computations.
// Thread contract: values; copy freely between threads.
#pragma once

#include <cmath>
#include <string>

#include "platform/foundation/Clock.h"

namespace platform {

struct CLLocationCoordinate2D {
  double latitude = 0;
  double longitude = 0;

  // Within ±90 and ±180 degrees.
  bool isValid() const {
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(latitude) <= 90 &&
           std::fabs(longitude) <= 180;
  }
  bool operator==(const CLLocationCoordinate2D&) const = default;
};

struct CLLocation {
  CLLocationCoordinate2D coordinate;
  double horizontalAccuracy = 5;
  NSDate timestamp;

  CLLocation() = default;
  CLLocation(CLLocationCoordinate2D where, double accuracy, NSDate when)
      : coordinate(where), horizontalAccuracy(accuracy), timestamp(when) {}
  // A position measured now with an accuracy of 5 m.
  static CLLocation at(double latitude, double longitude) {
    return CLLocation({latitude, longitude}, 5, NSDate::now());
  }

  // "40.416800,-3.703800".
  std::string toString() const;
  bool operator==(const CLLocation&) const = default;
};

}  // namespace platform
