#include "platform/services/SKMapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/foundation/RunLoop.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/SKPositionerService.h"
#include "platform/uikit/UIKitErrors.h"

namespace platform {
namespace {

constexpr double kMaxLatitude = 85.05112878;

// Web Mercator, in fractions of the world's width: x from the antimeridian eastwards, y from
// the north edge southwards.
double mercatorX(double longitude) {
  return (longitude + 180.0) / 360.0;
}
double mercatorY(double latitude) {
  const double phi = std::clamp(latitude, -kMaxLatitude, kMaxLatitude) * std::numbers::pi / 180;
  return (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / std::numbers::pi) / 2;
}
double longitudeOf(double x) {
  return x * 360.0 - 180.0;
}
double latitudeOf(double y) {
  return std::atan(std::sinh(std::numbers::pi * (1 - 2 * y))) * 180 / std::numbers::pi;
}
// The zoom levels a person can pinch to: from the whole world to the kit's closest tiles.
constexpr float kMinZoomLevel = 0;
constexpr float kMaxZoomLevel = 19;

// Where a person's pan or zoom can take the map: the zoom within the kit's levels, the centre
// on the world (the longitude wrapped round, the latitude within the projection's).
SKCoordinateRegion withinWorld(SKCoordinateRegion region) {
  region.zoomLevel = std::clamp(region.zoomLevel, kMinZoomLevel, kMaxZoomLevel);
  double longitude = std::fmod(region.center.longitude + 180.0, 360.0);
  if (longitude < 0) longitude += 360.0;
  region.center.longitude = longitude - 180.0;
  region.center.latitude = std::clamp(region.center.latitude, -kMaxLatitude, kMaxLatitude);
  return region;
}

// The world's width in points at a zoom level.
double worldSize(float zoomLevel) {
  return 256.0 * std::exp2(double(zoomLevel));
}

}  // namespace

std::string SKCoordinateRegion::toString() const {
  char text[96];
  // The zoom level to four digits: steps of one from 5.1 read 0.1, not a float's 0.0999999.
  std::snprintf(text, sizeof text, "%.6f,%.6f zoom %.4g", center.latitude, center.longitude,
                double(zoomLevel));
  return text;
}

SKMapView::SKMapView(CGRect frame) : UIView(frame), callout_(std::make_shared<SKCalloutView>()) {
  addSubview(callout_);
}

SKMapView::~SKMapView() = default;

void SKMapView::addAnnotation(const SKAnnotation& annotation,
                              const SKAnimationSettings& animation) {
  requireMainThread("SKMapView::addAnnotation");
  const MapPoint point = mapPointOf(annotation.location());
  auto [it, added] = pins_.try_emplace(annotation.identifier());
  Pin& pin = it->second;
  if (added) {
    pin.slot = uint32_t(points_.size());
    points_.push_back({point, annotation.identifier()});
  } else {
    points_[pin.slot].point = point;
  }
  pin.annotation = annotation;
  pin.animation = animation;
  pin.order = ++pinsAdded_;
  ++pinsVersion_;
}

void SKMapView::removeAnnotationWithID(int32_t identifier) {
  requireMainThread("SKMapView::removeAnnotationWithID");
  if (auto it = pins_.find(identifier); it != pins_.end()) {
    // The last point takes the place of the one that goes.
    const uint32_t slot = it->second.slot;
    pins_.erase(it);
    if (slot + 1 != points_.size()) {
      points_[slot] = points_.back();
      pins_.at(points_[slot].identifier).slot = slot;
    }
    points_.pop_back();
    ++pinsVersion_;
  }
  if (calloutPin_ && calloutPin_->identifier() == identifier) hideCallout();
}

void SKMapView::clearAllAnnotations() {
  requireMainThread("SKMapView::clearAllAnnotations");
  pins_.clear();
  points_.clear();
  ++pinsVersion_;
  hideCallout();
}

const SKAnnotation* SKMapView::annotationWithID(int32_t identifier) const {
  auto it = pins_.find(identifier);
  return it == pins_.end() ? nullptr : &it->second.annotation;
}

std::vector<SKAnnotation> SKMapView::annotations() const {
  std::vector<SKAnnotation> all;
  all.reserve(pins_.size());
  for (const auto& [id, pin] : pins_) all.push_back(pin.annotation);
  return all;
}

std::vector<int32_t> SKMapView::annotationIdentifiersInDrawingOrder() const {
  std::vector<std::pair<uint64_t, int32_t>> order;
  order.reserve(pins_.size());
  for (const auto& [id, pin] : pins_) order.emplace_back(pin.order, id);
  std::sort(order.begin(), order.end());
  std::vector<int32_t> ids;
  ids.reserve(order.size());
  for (const auto& [when, id] : order) ids.push_back(id);
  return ids;
}

const PinIndex& SKMapView::pinIndex() const {
  if (pinIndexCurrent()) return index_;
  indexPinsInBackground();
  if (flatVersion_ != pinsVersion_) {
    flat_.rebuildFlat(
        [&](std::vector<PinIndex::Pin>& points) { points.assign(points_.begin(), points_.end()); });
    flatVersion_ = pinsVersion_;
  }
  return flat_;
}

void SKMapView::indexPinsInBackground() const {
  requireMainThread("SKMapView::indexPinsInBackground");
  if (pinIndexCurrent() || indexingVersion_ == pinsVersion_) return;
  indexingVersion_ = pinsVersion_;
  // A copy of the points kept with the pins: the main thread does not go over the pins for it.
  std::vector<PinIndex::Pin> points = points_;
  if (!indexQueue_) indexQueue_ = std::make_unique<SerialDispatchQueue>("map index");
  std::weak_ptr<const UIResponder> weak = weak_from_this();
  indexQueue_->async([weak, version = pinsVersion_, points = std::move(points)]() mutable {
    auto made = std::make_shared<PinIndex>();
    made->rebuild([&](std::vector<PinIndex::Pin>& into) { into = std::move(points); });
    mainQueue().async([weak, version, made = std::move(made)] {
      auto map = std::static_pointer_cast<const SKMapView>(weak.lock());
      if (!map) return;
      if (map->indexingVersion_ == version) map->indexingVersion_ = 0;
      // Pins that changed meanwhile make it stale: the next question asks for another.
      if (map->pinsVersion_ != version) return;
      map->index_ = std::move(*made);
      map->indexVersion_ = version;
      map->flat_ = PinIndex();
      map->flatVersion_ = 0;
    });
  });
}

void SKMapView::askForCurrentIndex() const {
  // Pins that change from one main-queue turn to the next are still coming (a guide's pins,
  // placed a few thousand a task): an index made of them would be stale before it is in, and
  // each look would copy every pin for one. The index is asked for at the next turn, only when
  // the pins have not changed by then; one index at a time.
  if (indexLookPosted_) return;
  indexLookPosted_ = true;
  std::weak_ptr<const UIResponder> weak = weak_from_this();
  asyncAfterUnawaited(0, [weak, version = pinsVersion_] {
    auto map = std::static_pointer_cast<const SKMapView>(weak.lock());
    if (!map) return;
    map->indexLookPosted_ = false;
    if (map->pinsVersion_ == version && !map->pinIndexCurrent() && !map->pinIndexBeingMade())
      map->indexPinsInBackground();
  });
}

std::vector<int32_t> SKMapView::annotationIdentifiersInView(bool inView) const {
  std::vector<int32_t> ids;
  if (!pinIndexCurrent()) {
    // One pass over the points: an index made at each look while the pins change would cost
    // more than the look (a whole guide's pins copied into fresh memory).
    askForCurrentIndex();
    const ViewProjection view = viewProjection();
    for (const PinIndex::Pin& pin : points_) {
      if (view.inView(pin.point) == inView) ids.push_back(pin.identifier);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  const PinIndex& index = index_;
  const auto takeAll = [&](std::span<const PinIndex::Pin> pins) {
    for (const PinIndex::Pin& pin : pins) ids.push_back(pin.identifier);
  };
  index.visit([&](const PinIndex::Box& box, std::span<const PinIndex::Pin> pins) {
    const Overlap overlap = overlapWithView(box);
    if (overlap == Overlap::some) return PinIndex::Look::open;
    if ((overlap == Overlap::all) == inView) takeAll(pins);
    return PinIndex::Look::take;
  });
  if (!inView) takeAll(index.nowhere());
  std::sort(ids.begin(), ids.end());
  return ids;
}

size_t SKMapView::annotationCountInView() const {
  size_t count = 0;
  if (!pinIndexCurrent()) {
    askForCurrentIndex();
    const ViewProjection view = viewProjection();
    for (const PinIndex::Pin& pin : points_) count += view.inView(pin.point) ? 1 : 0;
    return count;
  }
  index_.visit([&](const PinIndex::Box& box, std::span<const PinIndex::Pin> pins) {
    const Overlap overlap = overlapWithView(box);
    if (overlap == Overlap::some) return PinIndex::Look::open;
    if (overlap == Overlap::all) count += pins.size();
    return PinIndex::Look::take;
  });
  return count;
}

std::optional<SKAnimationSettings> SKMapView::animationSettingsOfAnnotation(
    int32_t identifier) const {
  auto it = pins_.find(identifier);
  if (it == pins_.end()) return std::nullopt;
  return it->second.animation;
}

void SKMapView::setVisibleRegion(SKCoordinateRegion region) {
  requireMainThread("SKMapView::setVisibleRegion");
  moveTo(region, kRegionMoveDuration);
}

void SKMapView::moveTo(SKCoordinateRegion region, double duration) {
  region_ = region;
  placeCallout();
  ++regionSerial_;
  if (window() == nullptr) {
    reportWhenInWindow_ = true;
    return;
  }
  reportWhenInWindow_ = false;
  reportRegion(duration);
}

void SKMapView::reportRegion(double delay) {
  std::weak_ptr<UIView> weak = sharedFromThis();
  const uint64_t serial = regionSerial_;
  auto report = [weak, serial](bool) {
    auto view = std::static_pointer_cast<SKMapView>(weak.lock());
    if (!view || view->regionSerial_ != serial) return;
    if (auto d = view->delegate_.lock()) d->mapViewDidChangeToRegion(*view, view->region_);
  };
  if (delay <= 0) {
    mainQueue().async([report] { report(true); });
    return;
  }
  // The kit's move, as a view animation of the region. The region is the new one at once, and
  // a person may go on touching the map while it moves.
  UIView::animateWithDuration(
      delay, 0, UIViewAnimationOptions::allowUserInteraction,
      [this] { noteAnimatableChange("visibleRegion", "", region_.toString()); }, report);
}

void SKMapView::didMoveToWindow() {
  UIView::didMoveToWindow();
  if (window() != nullptr && reportWhenInWindow_) {
    reportWhenInWindow_ = false;
    reportRegion(0);
  }
}

void SKMapView::setFrame(CGRect frame) {
  UIView::setFrame(frame);
  placeCallout();
}

MapPoint SKMapView::mapPointOf(CLLocationCoordinate2D coordinate) {
  return {mercatorX(coordinate.longitude), mercatorY(coordinate.latitude)};
}

SKMapView::ViewProjection SKMapView::viewProjection() const {
  const CGRect b = bounds();
  return {b.size.width, b.size.height, mercatorX(region_.center.longitude),
          mercatorY(region_.center.latitude), worldSize(region_.zoomLevel)};
}

CGPoint SKMapView::pointForMapPoint(MapPoint point) const {
  // Each step (a difference, a product by the positive world size, a sum) is rounded
  // monotonically, so a larger x or y never gives a smaller point.
  return viewProjection().point(point);
}

CGPoint SKMapView::pointForCoordinate(CLLocationCoordinate2D coordinate) const {
  return pointForMapPoint(mapPointOf(coordinate));
}

CLLocationCoordinate2D SKMapView::coordinateForPoint(CGPoint point) const {
  const double world = worldSize(region_.zoomLevel);
  const CGRect b = bounds();
  const double x = mercatorX(region_.center.longitude) + (point.x - b.size.width / 2) / world;
  const double y = mercatorY(region_.center.latitude) + (point.y - b.size.height / 2) / world;
  return {latitudeOf(y), longitudeOf(x)};
}

bool SKMapView::isCoordinateVisible(CLLocationCoordinate2D coordinate) const {
  const CGPoint p = pointForCoordinate(coordinate);
  const CGRect b = bounds();
  return p.x >= 0 && p.y >= 0 && p.x <= b.size.width && p.y <= b.size.height;
}

SKMapView::Overlap SKMapView::overlapWithView(const PinIndex::Box& box) const {
  // The box's points lie between those of its corners; the tests are isCoordinateVisible's, so
  // a box of one point gives that point's answer exactly.
  const CGPoint low = pointForMapPoint(box.min);
  const CGPoint high = pointForMapPoint(box.max);
  const CGRect b = bounds();
  if (low.x >= 0 && low.y >= 0 && high.x <= b.size.width && high.y <= b.size.height)
    return Overlap::all;
  // A box of one point is wholly in or out; a NaN (an endless zoom) fails every test.
  if (!(high.x >= 0 && high.y >= 0 && low.x <= b.size.width && low.y <= b.size.height))
    return Overlap::none;
  return Overlap::some;
}

std::optional<CLLocationCoordinate2D> SKMapView::knownPosition() const {
  if (const auto& reported = SKPositionerService::sharedInstance().currentLocation()) {
    return reported->coordinate;
  }
  if (auto known = CLLocationManager::deviceLocation()) return known->coordinate;
  return std::nullopt;
}

void SKMapView::centerOnCurrentPosition() {
  requireMainThread("SKMapView::centerOnCurrentPosition");
  auto position = knownPosition();
  if (!position) return;
  moveTo({*position, region_.zoomLevel}, kCenterOnPositionDuration);
}

std::optional<CLLocationCoordinate2D> SKMapView::currentPosition() const {
  if (!settings_.showCurrentPosition) return std::nullopt;
  return knownPosition();
}

void SKMapView::showCalloutForAnnotation(const SKAnnotation& annotation, CGPoint offset,
                                         bool animated) {
  requireMainThread("SKMapView::showCalloutForAnnotation");
  calloutPin_ = annotation;
  calloutOffset_ = offset;
  callout_->setHidden(false);
  bringSubviewToFront(callout_.get());
  if (animated) {
    moveTo({annotation.location(), region_.zoomLevel}, kRegionMoveDuration);
  } else {
    placeCallout();
  }
}

void SKMapView::hideCallout() {
  calloutPin_.reset();
  callout_->setHidden(true);
}

void SKMapView::placeCallout() {
  if (!calloutPin_) return;
  const CGPoint at = pointForCoordinate(calloutPin_->location());
  const CGSize size = callout_->bounds().size;
  callout_->setFrame(CGRect::make(at.x - size.width / 2 + calloutOffset_.x,
                                  at.y - calloutOffset_.y - size.height, size.width, size.height));
}

void SKMapView::performUserTapOnAnnotation(int32_t identifier) {
  requireMainThread("SKMapView::performUserTapOnAnnotation");
  const SKAnnotation* pin = annotationWithID(identifier);
  if (pin == nullptr) return;
  const SKAnnotation chosen = *pin;  // the delegate may change the pins
  if (auto d = delegate_.lock()) d->mapViewDidSelectAnnotation(*this, chosen);
}

void SKMapView::performUserTapAtCoordinate(CLLocationCoordinate2D coordinate) {
  requireMainThread("SKMapView::performUserTapAtCoordinate");
  if (auto d = delegate_.lock()) d->mapViewDidTapAtCoordinate(*this, coordinate);
}

void SKMapView::performUserRegionChange(SKCoordinateRegion region) {
  requireMainThread("SKMapView::performUserRegionChange");
  if (auto d = delegate_.lock()) d->mapViewDidStartRegionChangeFromRegion(*this, region_);
  region_ = withinWorld(region);
  placeCallout();
  ++regionSerial_;
  if (auto d = delegate_.lock()) d->mapViewDidChangeToRegion(*this, region_);
}

}  // namespace platform
