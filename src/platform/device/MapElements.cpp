// The readers of the map kit's views for the screen walk: a map with its region, pins and
// picture, and its callout.
#include <cstdio>

#include "platform/device/MapPicture.h"
#include "platform/device/ScreenWalk.h"
#include "platform/services/SKCalloutView.h"
#include "platform/services/SKMapView.h"

namespace platform::screen_walk {

namespace {

using Kind = ScreenElement::Kind;

std::string coordinateText(CLLocationCoordinate2D c) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f,%.6f", c.latitude, c.longitude);
  return text;
}

}  // namespace

void readMap(SKMapView& map, const Place& place, std::vector<ScreenElement>& out) {
  auto& e = out[add(out, Kind::map, place, map.sharedFromThis())];
  e.text = map.visibleRegion().toString();
  const size_t pins = map.annotationCount();
  e.note = std::to_string(pins) + (pins == 1 ? " pin" : " pins") + ", " +
           std::to_string(pinsInView(map)) + " in view";
  if (auto you = map.currentPosition()) e.note += ", you at " + coordinateText(*you);
  e.picture = mapPicture(map);
  e.texts = {"map"};  // a tap on the map itself: `tap map`
}

void readCallout(SKCalloutView& callout, const Place& place, std::vector<ScreenElement>& out) {
  auto& e = out[add(out, Kind::callout, place, callout.sharedFromThis())];
  e.text = labelText(callout.titleLabel());
  e.caption = labelText(callout.subtitleLabel());
  if (callout.leftButton().currentImage()) e.note = "picture";
  // The right button goes on the callout's line, tappable by what it shows.
  Place inside = place;
  ++inside.depth;
  auto& right = callout.rightButton();
  if (!right.isHidden()) {
    auto& b = out[add(out, Kind::button, inside, right.sharedFromThis())];
    b.text = buttonText(right);
    if (b.text.empty() && right.currentImage()) b.note = "[image]";
    b.inRow = true;
  }
}

}  // namespace platform::screen_walk
