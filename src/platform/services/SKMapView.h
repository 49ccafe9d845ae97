// The map kit's map view: an offline map with pins, a visible region, the user's position and a
// callout.
//
// Models the SKMaps kit's SKMapView as state and delegate calls, not tiles:
// - Pins: added with animation settings (recorded), replaced when one of the same identifier is
//   added, removed one by one or all at once. The map keeps its own copy of each pin and draws
//   the pins in the order they were added (a pin added again comes on top). It keeps where its
//   pins lie (PinIndex.h), so what lies in the visible region is found at the cost of what lies
//   there, however many pins the map holds. The index is made on a thread of the map's own, from
//   the pins as they were when it was asked for, and put in place on the main queue unless the
//   pins changed meanwhile; until then a question about the pins is answered by one pass over
//   their points (no index made on the main thread: pins that still change would make it stale
//   by the next look), and pinIndex() answers from a coarser index made at once in linear time
//   (PinIndex::rebuildFlat), so no sort is made on the main thread.
//   The pins' points are kept in one array as pins come and go, so what both indexes start from
//   is a copy of it, not a pass over the pins.
// - Visible region: a centre and a zoom level; pointForCoordinate and coordinateForPoint place
//   coordinates on the view with the web map's Mercator projection (at zoom z the world is
//   256 · 2^z points wide), centred on the region's centre. setVisibleRegion applies a region at
//   once and reports it with mapView:didChangeToRegion: after the kit's move, a half-second view
//   animation (UIViewAnimation.h) when the map is in a window, else as soon as it enters one.
//   Only a user's pan or zoom (performUserRegionChange) reports
//   mapView:didStartRegionChangeFromRegion: first; the kit's own moves do not. A user's pan or
//   zoom stays on the world: zoom levels 0 to 19, the longitude wrapped into -180…180, the
//   latitude within the projection's ±85.05.
// - The user's position: the position the kit's positioner last reported, else the device's
//   known position (CLLocationManager.h); drawn (currentPosition) only while the settings show
//   it. centerOnCurrentPosition moves there, keeping the zoom, over 1.5 seconds.
// - Callout (SKCalloutView.h): shown for one pin with an offset (its anchor that many points
//   above the pin's point), hidden by hideCallout. Shown animated, the map also moves to centre
//   the pin at the current zoom.
// - A person's touches (performUser…; SKMapViewInput.h checks that a person could make them):
//   a tap on a pin reports mapView:didSelectAnnotation:, a tap elsewhere
//   mapView:didTapAtCoordinate:, a pan or zoom the region change as above.
// Not modelled: tiles and map styles, rotation and tilt, the kit's gestures' physics, clustering,
// overlays, routing, map downloads; the kit selecting a pin by itself.
// Ownership: views are shared (std::shared_ptr, as views are); the map owns its callout and its
// pins' copies; the delegate is held weakly.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/services/CLLocation.h"
#include "platform/services/PinIndex.h"
#include "platform/services/SKAnnotation.h"
#include "platform/services/SKCalloutView.h"
#include "platform/uikit/UIView.h"

namespace platform {

class SKMapView;

class SKMapViewDelegate {
 public:
  virtual ~SKMapViewDelegate() = default;
  virtual void mapViewDidSelectAnnotation(SKMapView& mapView, const SKAnnotation& annotation) {
    (void)mapView;
    (void)annotation;
  }
  virtual void mapViewDidTapAtCoordinate(SKMapView& mapView, CLLocationCoordinate2D coordinate) {
    (void)mapView;
    (void)coordinate;
  }
  virtual void mapViewDidChangeToRegion(SKMapView& mapView, SKCoordinateRegion region) {
    (void)mapView;
    (void)region;
  }
  virtual void mapViewDidStartRegionChangeFromRegion(SKMapView& mapView,
                                                     SKCoordinateRegion region) {
    (void)mapView;
    (void)region;
  }
};

// The map's settings the app changes; the kit's defaults.
struct SKMapSettings {
  bool rotationEnabled = true;
  bool showCurrentPosition = true;
  bool showAccuracyCircle = true;
  bool showCompass = false;

  bool operator==(const SKMapSettings&) const = default;
};

class SKMapView final : public UIView {
 public:
  // Seconds the kit takes to move to a new region, and to the current position.
  static constexpr double kRegionMoveDuration = 0.5;
  static constexpr double kCenterOnPositionDuration = 1.5;

  explicit SKMapView(CGRect frame = {});
  ~SKMapView() override;

  std::shared_ptr<SKMapViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<SKMapViewDelegate>& delegate) { delegate_ = delegate; }
  SKMapSettings& settings() { return settings_; }
  const SKMapSettings& settings() const { return settings_; }
  SKCalloutView& calloutView() { return *callout_; }

  // --- Pins.
  void addAnnotation(const SKAnnotation& annotation, const SKAnimationSettings& animation);
  void removeAnnotationWithID(int32_t identifier);
  void clearAllAnnotations();
  // The map's copy of the pin, or nothing.
  const SKAnnotation* annotationWithID(int32_t identifier) const;
  // Every pin, by ascending identifier.
  std::vector<SKAnnotation> annotations() const;
  size_t annotationCount() const { return pins_.size(); }
  // The pins' identifiers in drawing order: the first added first.
  std::vector<int32_t> annotationIdentifiersInDrawingOrder() const;
  // Inspection for the device's screen walk and a person's inputs (not the kit's own API):
  // the identifiers of the pins that lie within the view's bounds (isCoordinateVisible), or of
  // those that do not, ascending; how many lie within them; where the pins lie on the map's plane
  // (the index, once made for the pins as they are; until then the coarser one made at once, and
  // the index is asked for).
  std::vector<int32_t> annotationIdentifiersInView(bool inView) const;
  size_t annotationCountInView() const;
  const PinIndex& pinIndex() const;
  // Has the index of the pins as they are made off the main thread (the app asks for it once
  // its pins are placed, so that looks at the map do not go over every pin for long); nothing
  // when it is current or already being made for them.
  void indexPinsInBackground() const;
  // Whether the index is that of the pins as they are (then pinIndex() is it); until it is, a
  // look goes once over pinPoints() instead, and asks for the index (askForCurrentIndex: at the
  // next main-queue turn, when the pins have not changed by then and none is being made).
  bool pinIndexCurrent() const { return indexVersion_ == pinsVersion_; }
  const std::vector<PinIndex::Pin>& pinPoints() const { return points_; }
  void askForCurrentIndex() const;
  // The view's placing of the map's plane at the current region and bounds, worked out once for
  // a pass over many points: point() gives pointForMapPoint's answer and inView() says whether
  // the point lies within the view's bounds (isCoordinateVisible's test), to the last bit.
  struct ViewProjection {
    double width = 0, height = 0;     // the bounds' size
    double centreX = 0, centreY = 0;  // the region's centre on the plane
    double world = 0;                 // points across the world at the zoom level
    CGPoint point(MapPoint p) const {
      return {width / 2 + (p.x - centreX) * world, height / 2 + (p.y - centreY) * world};
    }
    bool inView(MapPoint p) const {
      const CGPoint v = point(p);
      return v.x >= 0 && v.y >= 0 && v.x <= width && v.y <= height;
    }
  };
  ViewProjection viewProjection() const;
  bool pinIndexBeingMade() const { return indexingVersion_ != 0; }
  // The settings the pin was added with (test inspection).
  std::optional<SKAnimationSettings> animationSettingsOfAnnotation(int32_t identifier) const;

  // --- Region.
  SKCoordinateRegion visibleRegion() const { return region_; }
  void setVisibleRegion(SKCoordinateRegion region);
  CGPoint pointForCoordinate(CLLocationCoordinate2D coordinate) const;
  // The same for a point of the map's plane: pointForCoordinate(c) is
  // pointForMapPoint(mapPointOf(c)), to the last bit, and each coordinate of the result grows
  // with the point's (a box of the plane lies within the box of its corners' points).
  CGPoint pointForMapPoint(MapPoint point) const;
  static MapPoint mapPointOf(CLLocationCoordinate2D coordinate);
  CLLocationCoordinate2D coordinateForPoint(CGPoint point) const;
  // Whether the coordinate lies within the view's bounds at the current region.
  bool isCoordinateVisible(CLLocationCoordinate2D coordinate) const;
  // Whether all, some or none of a box of the map's plane lies within the view's bounds.
  enum class Overlap { none, some, all };
  Overlap overlapWithView(const PinIndex::Box& box) const;

  // --- The user's position.
  void centerOnCurrentPosition();
  // The position the map draws: nothing while the settings hide it or none is known.
  std::optional<CLLocationCoordinate2D> currentPosition() const;

  // --- Callout.
  void showCalloutForAnnotation(const SKAnnotation& annotation, CGPoint offset, bool animated);
  void hideCallout();
  // The pin whose callout shows, or nothing.
  const std::optional<SKAnnotation>& calloutAnnotation() const { return calloutPin_; }

  // --- A person's touches (after SKMapViewInput's checks).
  void performUserTapOnAnnotation(int32_t identifier);
  void performUserTapAtCoordinate(CLLocationCoordinate2D coordinate);
  void performUserRegionChange(SKCoordinateRegion region);

  void setFrame(CGRect frame) override;
  void didMoveToWindow() override;

 private:
  struct Pin {
    SKAnnotation annotation;
    SKAnimationSettings animation;
    uint64_t order = 0;  // when it was added
    uint32_t slot = 0;   // its point in points_
  };

  // Applies the region and reports it after the kit's move.
  void moveTo(SKCoordinateRegion region, double duration);
  void reportRegion(double delay);
  // Keeps the callout over its pin.
  void placeCallout();
  std::optional<CLLocationCoordinate2D> knownPosition() const;

  std::weak_ptr<SKMapViewDelegate> delegate_;
  SKMapSettings settings_;
  std::shared_ptr<SKCalloutView> callout_;
  std::map<int32_t, Pin> pins_;
  // Where each pin lies on the map's plane, one entry a pin in no order (the pin's slot says
  // where), kept as pins come and go: what the index is made from, copied in one go rather than
  // gathered from pins_ (a pass over a whole guide's pins held the main thread for tens of
  // milliseconds, and longer on a loaded machine).
  std::vector<PinIndex::Pin> points_;
  uint64_t pinsAdded_ = 0;
  // Where pins_ lie: `index_` as they were at `indexVersion_` (pinsVersion_ counts their
  // changes); `flat_` as they were at `flatVersion_`; the index being made for `indexingVersion_`
  // (0 for none) on `indexQueue_`, made when first needed.
  uint64_t pinsVersion_ = 0;
  mutable PinIndex index_;
  mutable uint64_t indexVersion_ = 0;
  mutable PinIndex flat_;
  mutable uint64_t flatVersion_ = 0;
  mutable uint64_t indexingVersion_ = 0;
  // Whether a look posted its ask for the index (askForCurrentIndex) for the next turn.
  mutable bool indexLookPosted_ = false;
  mutable std::unique_ptr<SerialDispatchQueue> indexQueue_;
  SKCoordinateRegion region_;
  // Region reports: only the newest move's report is delivered.
  uint64_t regionSerial_ = 0;
  bool reportWhenInWindow_ = false;
  std::optional<SKAnnotation> calloutPin_;
  CGPoint calloutOffset_;
};

}  // namespace platform
