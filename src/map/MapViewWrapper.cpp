#include "map/MapViewWrapper.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>

#include "core/NotificationNames.h"
#include "core/ScreenWork.h"
#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "platform/device/PinNameIndex.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TestHooks.h"
#include "platform/uikit/UIKitErrors.h"
#include "text/StringParser.h"
#include "ui/IconFont.h"

using platform::SKAnnotation;
using platform::SKMapView;

namespace {

struct MapState {
  std::shared_ptr<SKMapView> view;
  std::unordered_map<int64_t, SKAnnotation> annotations;
  std::shared_ptr<const PlaceTable> pinsPlaceTable;
  // The names of a place table's pins indexed for the device shell, and that table (not kept
  // alive by it: a guide's table is freed on a worker).
  std::shared_ptr<const platform::PinNameIndex> pinNames;
  std::weak_ptr<const PlaceTable> pinNamesTable;
  LocationState locationState = LocationState::off;
  std::shared_ptr<PositionRelay> positionRelay = std::make_shared<PositionRelay>();
  std::shared_ptr<Restaurants> restaurants;
  platform::ObserverToken reloadObserver;
  uint64_t pinsRequest = 0;  // the newest set of pins asked for; an older one in steps stops
  uint64_t pinsPlaced = 0;   // the newest set of pins whose every pin is in
  std::vector<std::function<void()>> pinsWaiters;      // whenPinsPlaced
  std::shared_ptr<platform::DispatchQueue> pinsQueue;  // nullptr: the shared operation queue
};

// The time a task spends on pins at most (looked at every kPinsBetweenLooks pins), besides
// MapViewWrapper::kPinsPerStep: a whole guide's take several frames, not one long task, however
// fast or loaded the machine.
constexpr auto kStepBudget = std::chrono::milliseconds(4);
constexpr size_t kPinsBetweenLooks = 256;

MapState& state() {
  static MapState s;
  static std::once_flag once;
  std::call_once(once, [] { platform::addResetHook([] { s = MapState{}; }); });
  return s;
}

// The kit's default callout, dressed for places.
void restyleCallout(platform::SKCalloutView& callout) {
  using platform::UIControlState;
  auto& right = callout.rightButton();
  right.setImage(nullptr, UIControlState::normal);
  right.setAttributedTitle(
      StringParser::render(std::string("<body><i>") + IconFont::glyph17 + "</i></body>",
                           MapViewWrapper::calloutIconStyle()),
      UIControlState::normal);
  auto& left = callout.leftButton();
  left.setFrame(platform::CGRect::make(7, 2.5, 40, 40));
  left.imageView().setContentMode(platform::UIViewContentMode::scaleAspectFill);
  left.imageView().setClipsToBounds(true);
  for (auto* label : {&callout.titleLabel(), &callout.subtitleLabel()}) {
    label->setNumberOfLines(1);
    label->setLineBreakMode(platform::NSLineBreakMode::byTruncatingTail);
  }
  auto moveTo = [](platform::UILabel& label, double x, double y) {
    platform::CGRect frame = label.frame();
    frame.origin = {x, y};
    label.setFrame(frame);
  };
  moveTo(callout.titleLabel(), 55, 3);
  moveTo(callout.subtitleLabel(), 55, 25);
}

}  // namespace

bool MapViewWrapper::hasSharedMapView() {
  return state().view != nullptr;
}

std::shared_ptr<SKMapView> MapViewWrapper::sharedMapView() {
  platform::requireMainThread("MapViewWrapper::sharedMapView");
  MapState& s = state();
  if (s.view) return s.view;
  auto view = std::make_shared<SKMapView>();
  view->settings().rotationEnabled = false;
  view->settings().showCurrentPosition = false;
  view->settings().showAccuracyCircle = true;
  restyleCallout(view->calloutView());
  s.locationState = LocationState::off;
  s.view = view;
  s.reloadObserver = platform::NSNotificationCenter::defaultCenter().addObserver(
      NotificationNames::restaurantsDidReload, nullptr,
      [](const platform::NSNotification&) { rebuildPins(); });
  rebuildPins();
  return view;
}

std::unordered_map<int64_t, SKAnnotation>& MapViewWrapper::annotations() {
  return state().annotations;
}

const std::shared_ptr<const PlaceTable>& MapViewWrapper::pinsPlaceTable() {
  return state().pinsPlaceTable;
}

std::shared_ptr<const platform::PinNameIndex> MapViewWrapper::pinNames() {
  const MapState& s = state();
  if (!s.pinsPlaceTable || s.pinNamesTable.lock() != s.pinsPlaceTable) return nullptr;
  return s.pinNames;
}

std::shared_ptr<const platform::PinNameIndex> MapViewWrapper::indexPinNames(
    const PlaceTable& table) {
  // Pins ascend with places: the names go into the index as the table gives them, with room
  // made for all of them first.
  size_t bytes = 0;
  table.eachNamedPlace([&](int64_t, std::string_view name) { bytes += name.size(); });
  platform::PinNameIndex::Builder index(table.namedPlaces(), bytes);
  table.eachNamedPlace([&](int64_t place, std::string_view name) {
    if (const auto pin = pinIdentifier(place)) index.add(*pin, name);
  });
  return std::move(index).finish();
}

LocationState MapViewWrapper::locationState() {
  return state().locationState;
}

void MapViewWrapper::setLocationState(LocationState locationState) {
  state().locationState = locationState;
}

const std::shared_ptr<PositionRelay>& MapViewWrapper::positionRelay() {
  return state().positionRelay;
}

std::shared_ptr<Restaurants> MapViewWrapper::restaurants() {
  MapState& s = state();
  if (!s.restaurants) s.restaurants = Restaurants::shared();
  return s.restaurants;
}

const std::shared_ptr<const RichString>& MapViewWrapper::calloutIconStyle() {
  static const auto style = RichString::make(kCalloutIconStyle);
  return style;
}

std::optional<int32_t> MapViewWrapper::pinIdentifier(int64_t rid) {
  const int64_t id = rid + kPinIdentifierOffset;
  if (rid > std::numeric_limits<int32_t>::max() - kPinIdentifierOffset ||
      id < std::numeric_limits<int32_t>::min()) {
    return std::nullopt;
  }
  return int32_t(id);
}

void MapViewWrapper::placePins(SKMapView& map, std::vector<Location> rows,
                               std::unordered_map<int64_t, SKAnnotation>& pins) {
  if (!std::is_sorted(rows.begin(), rows.end(), coordinateLess))
    std::stable_sort(rows.begin(), rows.end(), coordinateLess);
  std::unordered_map<int64_t, SKAnnotation> placed;
  placed.reserve(rows.size());
  const platform::SKAnimationSettings noAnimation;
  size_t unpinned = 0;
  for (const Location& row : rows) {
    const auto identifier = pinIdentifier(row.rid);
    if (!identifier) {
      ++unpinned;
      continue;
    }
    SKAnnotation pin;
    pin.setIdentifier(*identifier);
    pin.setAnnotationType(kPinType);
    pin.setLocation({row.latitude, row.longitude});
    placed.insert_or_assign(row.rid, pin);
    map.addAnnotation(pin, noAnimation);
  }
  for (const auto& [rid, pin] : pins) {
    if (!placed.contains(rid)) map.removeAnnotationWithID(pin.identifier());
  }
  pins = std::move(placed);
  if (unpinned > 0) {
    platform::log("Map: " + std::to_string(unpinned) +
                  " places have identifiers too large for a pin and are not on the map");
  }
}

std::optional<SKAnnotation> MapViewWrapper::pinOf(int64_t rid) {
  MapState& s = state();
  if (auto found = s.annotations.find(rid); found != s.annotations.end()) return found->second;
  // The pins of the whole guide are still on their way: this place's pin comes first, from its
  // own row; the whole set puts the same pin in the same place.
  if (!s.view) return std::nullopt;
  const std::optional<RestaurantInfo> info = restaurants()->info(rid);
  const auto identifier = pinIdentifier(rid);
  if (!info || !info->location || !identifier) return std::nullopt;
  SKAnnotation pin;
  pin.setIdentifier(*identifier);
  pin.setAnnotationType(kPinType);
  pin.setLocation({info->location->first, info->location->second});
  s.view->addAnnotation(pin, platform::SKAnimationSettings());
  s.annotations.insert_or_assign(rid, pin);
  return pin;
}

bool MapViewWrapper::pinsComing() {
  return state().pinsPlaced < state().pinsRequest;
}

void MapViewWrapper::whenPinsPlaced(std::function<void()> fn) {
  if (!pinsComing()) {
    fn();
    return;
  }
  state().pinsWaiters.push_back(std::move(fn));
}

void MapViewWrapper::rebuildPins() {
  // The places' positions come from the guide's place table, loaded off the main thread (the
  // search screen asks for it too; one load serves both) and put in order there; the main
  // thread only places the pins, a few thousand a task.
  const uint64_t request = ++state().pinsRequest;
  // The first set of pins is on its way until the last step has placed them (or a newer set
  // took over): work an answer waits for while the map is on screen. The set of a guide that
  // changed is not: the map shows the pins it has meanwhile.
  std::shared_ptr<void> work;
  if (state().pinsPlaced == 0) {
    work = ScreenWork::begin(
        ScreenWork::kMapPins,
        [] {
          const auto& view = state().view;
          return view && view->window() != nullptr;
        },
        []() -> const void* { return static_cast<const platform::UIView*>(state().view.get()); });
  }
  std::function<void()> read = [restaurants = restaurants(), request,
                                work = std::move(work)]() mutable {
    restaurants->loadPlaceTable();
    auto steps = std::make_shared<PinSteps>();
    const std::shared_ptr<const PlaceTable> table = restaurants->placeTable();
    steps->table = table;
    std::vector<Location> rows = table ? table->locations() : restaurants->locations();
    std::stable_sort(rows.begin(), rows.end(), coordinateLess);
    steps->rows = std::move(rows);
    steps->request = request;
    steps->work = std::move(work);
    platform::mainQueue().async([steps = std::move(steps)] { placePinsStep(steps); });
    // While the main thread places the pins, their names are indexed here for the device shell.
    if (!table) return;
    platform::mainQueue().async([request, indexed = std::weak_ptr<const PlaceTable>(table),
                                 names = indexPinNames(*table)]() mutable {
      MapState& s = state();
      if (s.pinsRequest != request) return;  // a newer set is on its way
      s.pinNames = std::move(names);
      s.pinNamesTable = indexed;
    });
  };
  if (const auto& queue = state().pinsQueue) {
    queue->async(std::move(read));
  } else {
    sharedOperationQueue().addOperation(std::move(read));
  }
}

void MapViewWrapper::setPinsQueue(std::shared_ptr<platform::DispatchQueue> queue) {
  platform::requireMainThread("MapViewWrapper::setPinsQueue");
  state().pinsQueue = std::move(queue);
}

void MapViewWrapper::removeStalePins(const PinSteps& steps) {
  MapState& s = state();
  std::vector<int64_t> current;
  current.reserve(steps.rows.size());
  for (const Location& row : steps.rows) current.push_back(row.rid);
  std::sort(current.begin(), current.end());
  for (auto it = s.annotations.begin(); it != s.annotations.end();) {
    if (std::binary_search(current.begin(), current.end(), it->first)) {
      ++it;
      continue;
    }
    s.view->removeAnnotationWithID(it->second.identifier());
    it = s.annotations.erase(it);
  }
}

void MapViewWrapper::placePinsStep(const std::shared_ptr<PinSteps>& steps) {
  MapState& s = state();
  if (!s.view || s.pinsRequest != steps->request) return;  // a newer set is on its way
  const platform::SKAnimationSettings noAnimation;
  // Room for the whole set at once: growing by rehashing a map of 100,000 pins within one step
  // held the main thread for tens of milliseconds.
  if (steps->next == 0) {
    // A changed guide's set mostly replaces the pins there are: room for the larger of the two
    // (room for both rehashed every pin of the map in one step).
    s.annotations.reserve(std::max(s.annotations.size(), steps->rows.size()));
    // The pins name their places from here on from the guide they come from; the table before
    // (a whole guide's, tens of milliseconds to free) goes on a worker.
    if (s.pinsPlaceTable != steps->table) {
      if (s.pinsPlaceTable) {
        sharedOperationQueue().addOperation(
            [before = std::move(s.pinsPlaceTable)]() mutable { before.reset(); });
      }
      s.pinsPlaceTable = steps->table;
    }
  }
  const size_t end = std::min(steps->rows.size(), steps->next + kPinsPerStep);
  const auto started = std::chrono::steady_clock::now();
  for (size_t count = 1; steps->next < end; ++steps->next, ++count) {
    if (count % kPinsBetweenLooks == 0 && std::chrono::steady_clock::now() - started > kStepBudget)
      break;
    const Location& row = steps->rows[steps->next];
    const auto identifier = pinIdentifier(row.rid);
    if (!identifier) {
      ++steps->unpinned;
      continue;
    }
    SKAnnotation pin;
    pin.setIdentifier(*identifier);
    pin.setAnnotationType(kPinType);
    pin.setLocation({row.latitude, row.longitude});
    ++steps->placed;
    // Kept with the pins on the map at once: a set given up for a newer one leaves them to it.
    s.annotations.insert_or_assign(row.rid, pin);
    s.view->addAnnotation(pin, noAnimation);
  }
  if (steps->next < steps->rows.size()) {
    platform::mainQueue().async([steps] { placePinsStep(steps); });
    return;
  }
  // Every pin is in: those of places no longer in the guide go. The pins kept hold this set's
  // (the place's own pin too, which its row put in the same place); when they are as many, they
  // are this set.
  if (s.annotations.size() != steps->placed) removeStalePins(*steps);
  // The map's index of where its pins lie is made now, off the main thread, rather than at the
  // first look at the map.
  s.view->indexPinsInBackground();
  if (steps->unpinned > 0) {
    platform::log("Map: " + std::to_string(steps->unpinned) +
                  " places have identifiers too large for a pin and are not on the map");
  }
  s.pinsPlaced = steps->request;
  if (!pinsComing()) {
    for (auto& waiter : std::exchange(s.pinsWaiters, {})) waiter();
  }
}
