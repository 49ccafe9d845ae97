// What a person does to a map on the simulated device: choose a pin, pinch, drag.
#include <algorithm>
#include <cstdio>

#include "platform/device/DeviceInput.h"
#include "platform/device/MapPicture.h"
#include "platform/device/MapPinNames.h"
#include "platform/device/ScreenElements.h"
#include "platform/device/TextMatch.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NumberReading.h"
#include "platform/services/SKMapViewInput.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKitErrors.h"

namespace platform {

namespace {

InputOutcome done(std::string message) {
  return {true, std::move(message)};
}
InputOutcome refused(std::string message) {
  return {false, std::move(message)};
}

// The map a person sees on top: the visible map of the top-most layer.
std::shared_ptr<SKMapView> frontMap() {
  UIWindow* window = UIApplication::sharedApplication().keyWindow();
  if (!window) return nullptr;
  std::shared_ptr<SKMapView> front;
  int layer = -1;
  for (const ScreenElement& e : screenElements(*window)) {
    if (e.kind != ScreenElement::Kind::map || !e.visible || e.layer < layer) continue;
    front = std::dynamic_pointer_cast<SKMapView>(e.view);
    layer = e.layer;
  }
  return front;
}

// A pin the text names, with the name of its place ("" when the app names none).
struct NamedPin {
  int32_t pin = 0;
  std::string name;
};

// The pins of the map the text names: a place's identifier first, then the places' names at the
// first stage that names any (TextMatch.h).
std::vector<NamedPin> pinsNamed(const SKMapView& map, const std::string& text) {
  const MapPinNames& names = mapPinNames();
  const std::vector<MapPinNames::Named> all =
      names.pinNames ? names.pinNames() : std::vector<MapPinNames::Named>{};
  auto nameOf = [&](int32_t pin) {
    for (const auto& named : all) {
      if (named.pin == pin) return named.name;
    }
    return std::string();
  };
  std::vector<NamedPin> pins;
  if (auto number = readInteger(text)) {
    std::optional<int32_t> pin;
    if (names.pinOfPlace) {
      pin = names.pinOfPlace(*number);
    } else if (*number >= INT32_MIN && *number <= INT32_MAX) {
      pin = int32_t(*number);
    }
    if (pin) pins.push_back({*pin, nameOf(*pin)});
  }
  const TextMatcher matcher(text);
  for (const MatchStage stage : kMatchStages) {
    bool found = false;
    for (const auto& named : all) {
      if (!matcher.matches(named.name, stage)) continue;
      pins.push_back({named.pin, named.name});
      found = true;
    }
    if (found) break;
  }
  std::erase_if(pins, [&](const NamedPin& p) { return map.annotationWithID(p.pin) == nullptr; });
  return pins;
}

}  // namespace

InputOutcome DeviceInput::choosePin(const std::string& text) {
  auto map = frontMap();
  if (!map) return refused("pin refused: no map on the screen");
  const std::vector<NamedPin> pins = pinsNamed(*map, text);
  if (pins.empty()) return refused("pin refused: no pin on the map is named " + debugForm(text));
  auto inView = std::find_if(pins.begin(), pins.end(), [&](const NamedPin& p) {
    return map->isCoordinateVisible(map->annotationWithID(p.pin)->location());
  });
  if (inView == pins.end()) {
    return refused("pin refused: the pin of " + debugForm(text) +
                   " lies outside the visible region (swipe or zoom out to bring it in)");
  }
  try {
    SKMapViewInput::tapAnnotation(*map, inView->pin);
  } catch (const InputRefused& refusal) {
    return refused(refusal.what());
  }
  return done("tapped the pin of " + (inView->name.empty() ? "place " + std::to_string(inView->pin)
                                                           : debugForm(inView->name)));
}

InputOutcome DeviceInput::tapMap(SKMapView& map) {
  const std::optional<CGPoint> spot = bareSpot(map);
  if (!spot) return refused("tap on the map refused: pins cover all of it (zoom in)");
  const CLLocationCoordinate2D where = map.coordinateForPoint(*spot);
  try {
    SKMapViewInput::tapAt(map, where);
  } catch (const InputRefused& refusal) {
    return refused(refusal.what());
  }
  char text[96];
  std::snprintf(text, sizeof text, "tapped the map at %.6f,%.6f, away from its pins",
                where.latitude, where.longitude);
  return done(text);
}

InputOutcome DeviceInput::zoomMap(bool in) {
  auto map = frontMap();
  if (!map) return refused("zoom refused: no map on the screen");
  SKCoordinateRegion region = map->visibleRegion();
  const float before = region.zoomLevel;
  region.zoomLevel += in ? 1 : -1;
  try {
    SKMapViewInput::moveTo(*map, region);
  } catch (const InputRefused& refusal) {
    return refused(refusal.what());
  }
  if (map->visibleRegion().zoomLevel == before) {
    // The pinch met the map's limit: nothing changed.
    return done(std::string("the map is already zoomed ") + (in ? "in" : "out") +
                " as far as it goes (" + map->visibleRegion().toString() + ")");
  }
  return done(std::string("zoomed ") + (in ? "in" : "out") + " to " +
              map->visibleRegion().toString());
}

InputOutcome DeviceInput::panMap(SKMapView& map, UISwipeGestureRecognizerDirection direction) {
  const CGRect b = map.bounds();
  CGPoint centre{b.size.width / 2, b.size.height / 2};
  // The finger drags the map: what lay half a view beyond it comes to the middle.
  switch (direction) {
    case UISwipeGestureRecognizerDirection::left:
      centre.x += b.size.width / 2;
      break;
    case UISwipeGestureRecognizerDirection::right:
      centre.x -= b.size.width / 2;
      break;
    case UISwipeGestureRecognizerDirection::up:
      centre.y += b.size.height / 2;
      break;
    case UISwipeGestureRecognizerDirection::down:
      centre.y -= b.size.height / 2;
      break;
  }
  SKCoordinateRegion region = map.visibleRegion();
  region.center = map.coordinateForPoint(centre);
  try {
    SKMapViewInput::moveTo(map, region);
  } catch (const InputRefused& refusal) {
    return refused(refusal.what());
  }
  return done("dragged the map to " + map.visibleRegion().toString());
}

SKMapView* DeviceInput::enclosingMap(UIView* view) {
  for (UIView* v = view; v; v = v->superview()) {
    if (auto* map = dynamic_cast<SKMapView*>(v)) return map;
  }
  return nullptr;
}

}  // namespace platform
