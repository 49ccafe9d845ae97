// What a person does to a map on the simulated device: choose a pin, pinch, drag.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/device/DeviceInput.h"
#include "platform/device/MapPicture.h"
#include "platform/device/MapPinNames.h"
#include "platform/device/PinNameIndex.h"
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

MapPinNames::Names namesOf(std::span<const int32_t> pins) {
  const MapPinNames& names = mapPinNames();
  MapPinNames::Names found;
  if (names.namesOfPins) found = names.namesOfPins(pins);
  found.names.resize(pins.size());
  return found;
}

// The first of `pins` (ascending) whose place's name the text names, at the first stage that
// names any (TextMatch.h): one look at every name as it is, and only when that finds nothing
// one with case and accents set aside.
std::optional<NamedPin> firstNamed(const std::vector<int32_t>& pins, const std::string& text) {
  const MapPinNames::Names named = namesOf(pins);
  const std::vector<std::string_view>& names = named.names;
  const TextMatcher matcher(text);
  std::optional<size_t> containing;
  for (size_t i = 0; i < pins.size(); ++i) {
    if (names[i].empty()) continue;
    if (matcher.matches(names[i], MatchStage::exact))
      return NamedPin{pins[i], std::string(names[i])};
    if (!containing && matcher.matches(names[i], MatchStage::containing)) containing = i;
  }
  if (!containing) {
    std::string folded;
    for (size_t i = 0; i < pins.size(); ++i) {
      if (names[i].empty()) continue;
      foldForMatching(names[i], folded);
      if (matcher.matchesFolded(folded, MatchStage::foldedExact)) {
        return NamedPin{pins[i], std::string(names[i])};
      }
      if (!containing && matcher.matchesFolded(folded, MatchStage::foldedContaining))
        containing = i;
    }
  }
  if (!containing) return std::nullopt;
  return NamedPin{pins[*containing], std::string(names[*containing])};
}

// Where a pin stands: within the visible region, on the map beyond it, or not on the map.
enum class PinStands { inView, beyond, absent };

PinStands whereStands(const SKMapView& map, int32_t pin) {
  const SKAnnotation* annotation = map.annotationWithID(pin);
  if (annotation == nullptr) return PinStands::absent;
  return map.isCoordinateVisible(annotation->location()) ? PinStands::inView : PinStands::beyond;
}

// Pins the text names that a look through the index finds on the map one by one before it asks
// how many pins lie in view.
constexpr size_t kNamedPinsLookedUpFirst = 256;

// What a look through the index of names found: the position of the first pin in view that the
// text names, at the first stage that names one in view; whether it met a pin the text names on
// the map beyond the view; and whether it gave up, having met more pins the text names than lie
// in view (then the pins in view are looked at instead).
struct IndexLook {
  std::optional<size_t> chosen;
  bool beyond = false;
  bool gaveUp = false;
};

// The pins the text names, first to last at each stage, are looked for on the map: the first in
// view ends the look, which on a map whose pins are mostly in view comes at once. Zoomed in, where
// thousands may be named and few lie in view, the look stops once it has met more of them than
// lie in view (counted only past the first few hundred), so that it costs no more than the pins
// in view would.
IndexLook lookThrough(const SKMapView& map, const PinNameIndex& index, const TextMatcher& matcher) {
  IndexLook look;
  size_t met = 0;
  std::optional<size_t> bound;
  for (const MatchStage stage : kMatchStages) {
    index.eachNamed(matcher, stage, [&](size_t position) {
      if (++met > kNamedPinsLookedUpFirst) {
        if (!bound) bound = kNamedPinsLookedUpFirst + map.annotationCountInView();
        if (met > *bound) {
          look.gaveUp = true;
          return true;
        }
      }
      switch (whereStands(map, index.pin(position))) {
        case PinStands::inView:
          look.chosen = position;
          return true;
        case PinStands::beyond:
          look.beyond = true;
          return false;
        case PinStands::absent:
          return false;
      }
      return false;
    });
    if (look.chosen || look.gaveUp) break;
  }
  return look;
}

// Whether the text names a pin on the map (none of them in view), by the index.
bool namesAPinOnTheMap(const SKMapView& map, const PinNameIndex& index,
                       const TextMatcher& matcher) {
  bool found = false;
  for (const MatchStage stage : kMatchStages) {
    index.eachNamed(matcher, stage, [&](size_t position) {
      found = whereStands(map, index.pin(position)) != PinStands::absent;
      return found;
    });
    if (found) return true;
  }
  return false;
}

// The pin of the place a number names, if the map has it.
std::optional<int32_t> pinOfNumber(const SKMapView& map, const std::string& text) {
  const std::optional<int64_t> number = readInteger(text);
  if (!number) return std::nullopt;
  const MapPinNames& names = mapPinNames();
  std::optional<int32_t> pin;
  if (names.pinOfPlace) {
    pin = names.pinOfPlace(*number);
  } else if (*number >= INT32_MIN && *number <= INT32_MAX) {
    pin = int32_t(*number);
  }
  if (!pin || map.annotationWithID(*pin) == nullptr) return std::nullopt;
  return pin;
}

}  // namespace

InputOutcome DeviceInput::choosePin(const std::string& text, bool lookBeyondTheView) {
  auto map = frontMap();
  if (!map) return refused("pin refused: no map on the screen");
  // A person chooses among the pins they see: the place the number names when its pin is in
  // view, else the first pin in view whose place the text names. Only when none is, the pins
  // outside the view are looked at, to say so.
  const std::optional<int32_t> numbered = pinOfNumber(*map, text);
  std::optional<NamedPin> chosen;
  if (numbered && map->isCoordinateVisible(map->annotationWithID(*numbered)->location())) {
    const std::vector<int32_t> one{*numbered};
    chosen = NamedPin{*numbered, std::string(namesOf(one).names.front())};
  }
  // With the program's index of names, the pins the text names are looked for on the map; else
  // (or where that gave up) the names of the pins in view are asked for and matched.
  const MapPinNames& names = mapPinNames();
  const std::shared_ptr<const PinNameIndex> index = names.index ? names.index() : nullptr;
  const TextMatcher matcher(text);
  std::optional<bool> namedBeyond;
  bool lookInView = !chosen;
  if (!chosen && index) {
    const IndexLook look = lookThrough(*map, *index, matcher);
    if (look.chosen) {
      chosen = NamedPin{index->pin(*look.chosen), std::string(index->name(*look.chosen))};
    } else if (!look.gaveUp) {
      namedBeyond = look.beyond;
    }
    lookInView = look.gaveUp;
  }
  if (lookInView) chosen = firstNamed(map->annotationIdentifiersInView(true), text);
  if (!chosen) {
    // Without the index every pin beyond the view is named and matched (a whole guide's) only
    // to word the refusal.
    if (!numbered && lookBeyondTheView && !namedBeyond) {
      namedBeyond = index ? namesAPinOnTheMap(*map, *index, matcher)
                          : firstNamed(map->annotationIdentifiersInView(false), text).has_value();
    }
    if (numbered || (lookBeyondTheView && *namedBeyond)) {
      return refused("pin refused: the pin of " + debugForm(text) +
                     " lies outside the visible region (swipe or zoom out to bring it in)");
    }
    return refused("pin refused: no pin on the map is named " + debugForm(text));
  }
  try {
    SKMapViewInput::tapAnnotation(*map, chosen->pin);
  } catch (const InputRefused& refusal) {
    return refused(refusal.what());
  }
  return done("tapped the pin of " + (chosen->name.empty() ? "place " + std::to_string(chosen->pin)
                                                           : debugForm(chosen->name)));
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
