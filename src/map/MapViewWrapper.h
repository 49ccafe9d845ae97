// The process-wide map state: the one shared map view with a pin per place, the pins by place,
// the location button's state and the restyled callout every pin opens.
//
// A holder of static members only, each made once per process on first use:
// - sharedMapView(): the one SKMapView, built on the first call: a pin per place that has
//   coordinates (Restaurants::locations, read from the place table off the main thread; the pins
//   come in a main-queue task once it is loaded), added south first (by ascending latitude;
//   equal latitudes by identifier) without animation, identifier = place identifier + 1000,
//   type 39; rotation off, the user's position hidden but drawn with its accuracy circle once
//   shown; the callout restyled (the right button's picture replaced by the icon-font glyph "O",
//   the left button for the place's picture at (7, 2.5, 40, 40) filling and clipping, title and
//   subtitle one line truncated at the tail at x 55, y 3 and 25); the location state set to off.
//   Later calls return the same view.
// - The pins follow the guide: when the database object reloads ("RestaurantsDidReload"), the
//   shared operation queue loads the new guide's place table, and then, on the main queue, pins
//   of places gone are removed, new places get pins and moved ones move (from the place table,
//   so the main thread reads no statement over the whole guide); the visible region stays, and
//   so does an open callout whose place is still there. Until then a pin whose place is gone
//   opens no card (MapViewController.h). A place whose identifier +
//   1000 does not fit a pin's 32-bit identifier gets no pin (one console line says how many).
// - annotations(): the pin of each place, by place identifier.
// - pinsPlaceTable(): the place table of the guide whose pins are on the map (PlaceTable.h),
//   from the moment its pins start to go on the map; none before (or for a place's own pin made
//   before the guide's pins came).
// - pinNames(): the names of the places of pinsPlaceTable() indexed for the device shell, where a
//   person chooses a pin by its place's name (PlacePins.h, PinNameIndex.h): made off the main
//   thread right after that table is read for the pins, while the main thread places them; none
//   until then.
// - locationState(): the location button's state, off at first and after each build.
// - positionRelay(): the delegate of the kit's positioner, which map screens join
//   (PositionRelay.h).
// Tests: a reset hook forgets the view, the pins and the state (and the pins' queue a test
// handed in: setPinsQueue).
// Ownership: the holder owns the view for the life of the process; screens borrow it.
// Thread contract: main thread only (the place table's load runs on the shared operation queue).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "database/ValueTypes.h"
#include "map/LocationState.h"
#include "map/PositionRelay.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/SKMapView.h"
#include "text/RichString.h"

class PlaceTable;
class Restaurants;

namespace platform {
class PinNameIndex;
}

class MapViewWrapper final {
 public:
  MapViewWrapper() = delete;

  static constexpr int32_t kPinIdentifierOffset = 1000;
  // Pins put on the map per main-queue task at most (a task also stops after a few milliseconds).
  static constexpr size_t kPinsPerStep = 4000;
  static constexpr int kPinType = 39;
  static constexpr const char* kCalloutIconStyle =
      "i { font-name: Zarbuto-Icons; font-size: 25; color: rgba(0,0,0,128); baseline-offset: 1; }";

  // Whether the shared view exists yet (without building it).
  static bool hasSharedMapView();
  static std::shared_ptr<platform::SKMapView> sharedMapView();
  static std::unordered_map<int64_t, platform::SKAnnotation>& annotations();
  static const std::shared_ptr<const PlaceTable>& pinsPlaceTable();
  static std::shared_ptr<const platform::PinNameIndex> pinNames();
  // The names of the places of `table` by their pins (pinIdentifier), indexed. Any thread.
  static std::shared_ptr<const platform::PinNameIndex> indexPinNames(const PlaceTable& table);
  static LocationState locationState();
  static void setLocationState(LocationState state);
  static const std::shared_ptr<PositionRelay>& positionRelay();
  static std::shared_ptr<Restaurants> restaurants();
  static const std::shared_ptr<const RichString>& calloutIconStyle();
  // South first: compares latitudes only.
  static bool coordinateLess(const Location& a, const Location& b) {
    return a.latitude < b.latitude;
  }

  // The pin identifier of a place, or nothing when it does not fit.
  static std::optional<int32_t> pinIdentifier(int64_t rid);
  // The place of a pin identifier.
  static int64_t placeOfPin(int32_t identifier) {
    return int64_t(identifier) - kPinIdentifierOffset;
  }

  // Puts the pins of `rows` on the map: adds or moves a pin per row (south first) and removes
  // the pins of `pins` whose place is not among the rows; `pins` then holds the rows' pins.
  static void placePins(platform::SKMapView& map, std::vector<Location> rows,
                        std::unordered_map<int64_t, platform::SKAnnotation>& pins);
  // The pin of a place: the one on the map, else (the guide's pins still being read) one made
  // from the place's own row and put on the map at once; nothing for a place without a position
  // or before the map is built.
  static std::optional<platform::SKAnnotation> pinOf(int64_t rid);
  // Whether a set of pins is on its way to the map (read off the main thread, then placed a few
  // thousand a task), and a call for when the newest set is in (at once when none is coming).
  static bool pinsComing();
  static void whenPinsPlaced(std::function<void()> fn);
  // Places the pins of the guide in use, off the main thread first (at the map's making, and
  // when the guide changed): the pins follow in main-queue tasks later, a few milliseconds'
  // worth a task, and the map then makes its index of where they lie off the main thread. Until
  // the first set is in, a screen showing the map waits for it (ScreenWork's map pins); the set
  // of a changed guide it does not: the map shows the pins it has meanwhile.
  static void rebuildPins();
  // The queue the pins' positions are read on: the shared operation queue unless a test hands
  // in one it holds (until the next reset). REQUIRES: main thread.
  static void setPinsQueue(std::shared_ptr<platform::DispatchQueue> queue);

 private:
  // A set of pins on its way to the map, placed in steps on the main thread.
  struct PinSteps {
    std::vector<Location> rows;               // south first
    std::shared_ptr<const PlaceTable> table;  // where the rows come from, if loaded
    size_t next = 0;                          // the first row not placed yet
    size_t unpinned = 0;
    size_t placed = 0;  // pins placed (each place once: identifiers are unique)
    uint64_t request = 0;
    std::shared_ptr<void> work;  // counts the pins as coming (ScreenWork.h) until they are in
  };
  static void placePinsStep(const std::shared_ptr<PinSteps>& steps);
  // Once a whole set is in: the pins of places not in it leave the map.
  static void removeStalePins(const PinSteps& steps);
};
