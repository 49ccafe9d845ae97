#include "platform/services/SKMapView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/foundation/RunLoop.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/SKMapViewInput.h"
#include "platform/services/SKPositionerService.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UserInput.h"
#include "support/UIKitTesting.h"

namespace platform {
namespace {

// Records the map's and the callout's delegate calls as short lines.
class Listener : public SKMapViewDelegate, public SKCalloutViewDelegate {
 public:
  void mapViewDidSelectAnnotation(SKMapView&, const SKAnnotation& a) override {
    add("select " + std::to_string(a.identifier()));
  }
  void mapViewDidTapAtCoordinate(SKMapView&, CLLocationCoordinate2D c) override {
    add("tap " + CLLocation(c, 5, {}).toString());
  }
  void mapViewDidChangeToRegion(SKMapView&, SKCoordinateRegion r) override {
    add("change " + r.toString());
  }
  void mapViewDidStartRegionChangeFromRegion(SKMapView&, SKCoordinateRegion r) override {
    add("start " + r.toString());
  }
  void calloutViewDidTapRightButton(SKCalloutView&) override { add("right"); }
  void add(std::string line) { lines += (lines.empty() ? "" : "; ") + line; }
  std::string take() { return std::exchange(lines, ""); }
  std::string lines;
};

SKAnnotation pin(int32_t id, double latitude, double longitude) {
  SKAnnotation a;
  a.setIdentifier(id);
  a.setAnnotationType(39);
  a.setLocation({latitude, longitude});
  return a;
}

const SKCoordinateRegion kCuba{{21.35, -79.37}, 5.1f};

// A map filling a visible window, with a listener as both delegates.
struct Shown {
  std::shared_ptr<SKMapView> map = std::make_shared<SKMapView>(CGRect::make(0, 0, 320, 504));
  std::shared_ptr<Listener> listener = std::make_shared<Listener>();
  std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
  std::shared_ptr<UIWindow> window;
  Shown() {
    map->setDelegate(listener);
    map->calloutView().setDelegate(listener);
    screen->view()->addSubview(map);
    window = testing_support::showInWindow(screen);
    runUntilIdle();
  }
};

TEST(SKMapView, KeepsOnePinPerIdentifierWithItsAnimation) {
  auto map = std::make_shared<SKMapView>();
  map->addAnnotation(pin(1007, 23.1, -82.4), SKAnimationSettings{});
  map->addAnnotation(pin(1002, 20.0, -76.0), SKAnimationSettings{1, 0, 0.3});
  map->addAnnotation(pin(1007, 22.0, -80.0), SKAnimationSettings{});  // replaces
  ASSERT_EQ(map->annotationCount(), 2u);
  EXPECT_EQ(map->annotationIdentifiersInDrawingOrder(), (std::vector<int32_t>{1002, 1007}));
  EXPECT_EQ(map->annotations()[0].identifier(), 1002);
  EXPECT_EQ(map->annotationWithID(1007)->location(), (CLLocationCoordinate2D{22.0, -80.0}));
  EXPECT_EQ(map->annotationWithID(1007)->annotationType(), 39);
  EXPECT_EQ(map->animationSettingsOfAnnotation(1002), (SKAnimationSettings{1, 0, 0.3}));
  map->removeAnnotationWithID(1002);
  EXPECT_EQ(map->annotationWithID(1002), nullptr);
  map->clearAllAnnotations();
  EXPECT_EQ(map->annotationCount(), 0u);
}

TEST(SKMapView, PlacesCoordinatesWithTheWebMercatorProjection) {
  auto map = std::make_shared<SKMapView>(CGRect::make(0, 0, 320, 480));
  map->setVisibleRegion({{0, 0}, 0});
  // At zoom 0 the world is 256 points wide, centred on the view's middle.
  EXPECT_EQ(map->pointForCoordinate({0, 0}), (CGPoint{160, 240}));
  EXPECT_NEAR(map->pointForCoordinate({0, 180}).x, 160 + 128, 1e-9);
  map->setVisibleRegion(kCuba);
  const CGPoint middle = map->pointForCoordinate(kCuba.center);
  EXPECT_NEAR(middle.x, 160, 1e-9);
  EXPECT_NEAR(middle.y, 240, 1e-9);
  // Havana lies north-west of the centre: up and to the left.
  const CGPoint havana = map->pointForCoordinate({23.11, -82.37});
  EXPECT_LT(havana.x, 160);
  EXPECT_LT(havana.y, 240);
  EXPECT_TRUE(map->isCoordinateVisible({23.11, -82.37}));
  EXPECT_FALSE(map->isCoordinateVisible({40.4, -3.7}));
  const CLLocationCoordinate2D back = map->coordinateForPoint(havana);
  EXPECT_NEAR(back.latitude, 23.11, 1e-9);
  EXPECT_NEAR(back.longitude, -82.37, 1e-9);
  // One zoom level more doubles distances on screen.
  map->setVisibleRegion({kCuba.center, 6.1f});
  EXPECT_NEAR(map->pointForCoordinate({23.11, -82.37}).x - 160, 2 * (havana.x - 160), 1e-3);
}

TEST(SKMapView, ThePinsOfTheVisibleRegionAreThoseEachPinsOwnTestFinds) {
  auto map = std::make_shared<SKMapView>(CGRect::make(0, 0, 320, 504));
  std::mt19937_64 draw(11);
  std::uniform_real_distribution<double> latitude(19.8, 23.2), longitude(-84.9, -74.2);
  int32_t id = 1000;
  for (int i = 0; i < 5000; ++i) map->addAnnotation(pin(id++, latitude(draw), longitude(draw)), {});
  for (int i = 0; i < 30; ++i) map->addAnnotation(pin(id++, 23.1, -82.4), {});  // one point
  map->addAnnotation(pin(id++, std::nan(""), -80), {});                         // nowhere
  // The map's own test, pin by pin, against what it finds: while its index is being made off
  // the main thread (the pins as they are, looked at one by one), and with the index.
  auto check = [&](const std::string& what) {
    SCOPED_TRACE(what);
    std::vector<int32_t> in, out;
    for (const SKAnnotation& a : map->annotations())
      (map->isCoordinateVisible(a.location()) ? in : out).push_back(a.identifier());
    for (const bool indexed : {false, true}) {
      SCOPED_TRACE(indexed ? "indexed" : "while indexing");
      if (indexed) {
        ASSERT_TRUE(runMainLoopUntil([&] { return map->pinIndexCurrent(); }));
      }
      EXPECT_EQ(map->annotationIdentifiersInView(true), in);
      EXPECT_EQ(map->annotationIdentifiersInView(false), out);
      EXPECT_EQ(map->annotationCountInView(), in.size());
    }
  };
  const SKCoordinateRegion regions[] = {
      kCuba,       {{23.1, -82.4}, 10}, {{23.1, -82.4}, 16}, {{21.0, -78.0}, 8},
      {{0, 0}, 0}, {{23.1, -82.4}, 19}, {{40.4, -3.7}, 12}};
  for (const SKCoordinateRegion& region : regions) {
    map->setVisibleRegion(region);
    check(region.toString());
  }
  // A pin at a corner of the view, and one just beyond it.
  map->setVisibleRegion({{21.0, -78.0}, 8});
  map->addAnnotation(
      pin(1, map->coordinateForPoint({0, 0}).latitude, map->coordinateForPoint({0, 0}).longitude),
      {});
  map->addAnnotation(pin(2, map->coordinateForPoint({320.001, 504}).latitude,
                         map->coordinateForPoint({320.001, 504}).longitude),
                     {});
  check("corners");
  // The pins change: moved, removed, all gone.
  map->addAnnotation(pin(1000, 21.0, -78.0), {});
  map->removeAnnotationWithID(1001);
  check("changed");
  // The map keeps its pins' points in one array, the last taking the place of one removed: the
  // first and the last pins added go, one comes back elsewhere, and the pin that took a removed
  // one's place moves.
  map->removeAnnotationWithID(1000);
  map->removeAnnotationWithID(2);
  map->removeAnnotationWithID(id - 1);  // the pin that lies nowhere
  map->addAnnotation(pin(1000, 22.5, -80.1), {});
  map->addAnnotation(pin(1, 21.1, -78.1), {});
  check("removed and added again");
  map->setFrame(CGRect::make(0, 0, 100, 40));
  check("smaller");
  map->clearAllAnnotations();
  check("none");
}

TEST(SKMapView, AnIndexMadeOffTheMainThreadIsTakenOnlyForThePinsItWasMadeFor) {
  auto map = std::make_shared<SKMapView>(CGRect::make(0, 0, 320, 504));
  map->setVisibleRegion(kCuba);
  for (int32_t id = 1000; id < 1100; ++id) map->addAnnotation(pin(id, 22.0, -80.0), {});
  map->indexPinsInBackground();
  EXPECT_FALSE(map->pinIndexCurrent());
  // A pin comes while the index is made: the index made comes back, and is not taken.
  map->addAnnotation(pin(1, 21.5, -79.0), {});
  ASSERT_TRUE(runMainLoopUntil([&] { return !map->pinIndexBeingMade(); }));
  EXPECT_FALSE(map->pinIndexCurrent());
  EXPECT_EQ(map->annotationCountInView(), 101u);
  // That look asked for the index of the pins as they are.
  ASSERT_TRUE(runMainLoopUntil([&] { return map->pinIndexCurrent(); }));
  EXPECT_EQ(map->annotationCountInView(), 101u);
  EXPECT_EQ(map->pinIndex().size(), 101u);
  // A map that goes while its index is made waits for it, and takes nothing back.
  map->removeAnnotationWithID(1);
  map->indexPinsInBackground();
  map.reset();
  EXPECT_EQ(pendingMainTasks(), 1u);
  runUntilIdle();
}

// Pins that come in steps, a main-queue task each (a guide's pins placed a few thousand a task),
// change before any index of them could be in: the looks between the steps go over their points
// and ask for no index, so that no look copies every pin for an index thrown away. A look at
// pins that stay as they are until the next turn asks for it.
TEST(SKMapView, ALookAtPinsStillComingAsksForNoIndex) {
  auto map = std::make_shared<SKMapView>(CGRect::make(0, 0, 320, 504));
  map->setVisibleRegion(kCuba);
  int32_t id = 1000;
  auto step = [&] {
    for (int i = 0; i < 100; ++i) map->addAnnotation(pin(id++, 22.0, -80.0), {});
  };
  step();
  for (int steps = 2; steps <= 5; ++steps) {
    SCOPED_TRACE(steps);
    // A look (a screen's dump: several questions), then the next step, already queued.
    EXPECT_EQ(map->annotationCountInView(), size_t(steps - 1) * 100);
    EXPECT_EQ(map->annotationIdentifiersInView(false).size(), 0u);
    EXPECT_FALSE(map->pinIndexBeingMade());
    step();
    runUntilIdle();
    EXPECT_FALSE(map->pinIndexBeingMade());
    EXPECT_FALSE(map->pinIndexCurrent());
  }
  // The last step is in: a look asks for the index of the pins as they are.
  EXPECT_EQ(map->annotationCountInView(), 500u);
  runUntilIdle();
  EXPECT_TRUE(map->pinIndexBeingMade() || map->pinIndexCurrent());
  ASSERT_TRUE(runMainLoopUntil([&] { return map->pinIndexCurrent(); }));
  EXPECT_EQ(map->annotationCountInView(), 500u);
}

TEST(SKMapView, ReportsARegionAfterTheKitsMoveOrOnceItIsInAWindow) {
  Shown s;
  s.map->setVisibleRegion(kCuba);
  EXPECT_EQ(s.map->visibleRegion(), kCuba);  // applied at once
  advance(0.4);
  EXPECT_EQ(s.listener->take(), "");
  advance(0.1);
  EXPECT_EQ(s.listener->take(), "change 21.350000,-79.370000 zoom 5.1");
  EXPECT_NE(recordedAnimationsText().find("0.5s"), std::string::npos);
  // Two moves in a row report the newest only.
  s.map->setVisibleRegion({{20, -76}, 8});
  s.map->setVisibleRegion({{22, -80}, 9});
  advance(1);
  EXPECT_EQ(s.listener->take(), "change 22.000000,-80.000000 zoom 9");

  // Off screen the region waits for a window.
  s.map->removeFromSuperview();
  s.map->setVisibleRegion(kCuba);
  advance(1);
  EXPECT_EQ(s.listener->take(), "");
  s.screen->view()->addSubview(s.map);
  runUntilIdle();
  EXPECT_EQ(s.listener->take(), "change 21.350000,-79.370000 zoom 5.1");
}

TEST(SKMapView, OnlyAPersonsMoveStartsARegionChange) {
  Shown s;
  s.map->setVisibleRegion(kCuba);
  advance(1);
  s.listener->take();
  SKMapViewInput::moveTo(*s.map, {{22, -80}, 7});
  EXPECT_EQ(s.listener->take(),
            "start 21.350000,-79.370000 zoom 5.1; change 22.000000,-80.000000 zoom 7");
}

TEST(SKMapView, APersonsPanOrZoomStaysOnTheWorld) {
  Shown s;
  s.map->setVisibleRegion(kCuba);
  const std::pair<SKCoordinateRegion, const char*> cases[] = {
      {{{21.35, -79.37}, -6.9f}, "21.350000,-79.370000 zoom 0"},
      {{{21.35, -79.37}, 24}, "21.350000,-79.370000 zoom 19"},
      {{{21.35, 26791.98}, 3}, "21.350000,151.980000 zoom 3"},
      {{{21.35, -190}, 3}, "21.350000,170.000000 zoom 3"},
      {{{89.5, 10}, 3}, "85.051129,10.000000 zoom 3"},
      {{{-120, 10}, 3}, "-85.051129,10.000000 zoom 3"},
      {{{22, -80}, 7}, "22.000000,-80.000000 zoom 7"},
      {{{22, -80}, 5.1f - 5}, "22.000000,-80.000000 zoom 0.1"},
  };
  for (const auto& [asked, shown] : cases) {
    SKMapViewInput::moveTo(*s.map, asked);
    EXPECT_EQ(s.map->visibleRegion().toString(), shown) << asked.toString();
  }
}

TEST(SKMapView, APersonsTapsReachTheDelegateAndAreRefusedWhereNoFingerCanGo) {
  Shown s;
  s.map->setVisibleRegion(kCuba);
  s.map->addAnnotation(pin(1007, 23.1, -82.4), {});
  s.map->addAnnotation(pin(1008, 40.4, -3.7), {});  // Madrid, far outside the region
  SKMapViewInput::tapAnnotation(*s.map, 1007);
  SKMapViewInput::tapAt(*s.map, {21, -79});
  EXPECT_EQ(s.listener->take().substr(0, 37), "select 1007; tap 21.000000,-79.000000");
  EXPECT_THROW(SKMapViewInput::tapAnnotation(*s.map, 1008), InputRefused);
  EXPECT_THROW(SKMapViewInput::tapAnnotation(*s.map, 4), InputRefused);
  s.map->setHidden(true);
  EXPECT_THROW(SKMapViewInput::tapAnnotation(*s.map, 1007), InputRefused);
  EXPECT_THROW(SKMapViewInput::moveTo(*s.map, kCuba), InputRefused);
}

TEST(SKMapView, CalloutOpensOverItsPinAndItsRightButtonTellsTheDelegate) {
  Shown s;
  s.map->setVisibleRegion({{21, -79}, 10});
  advance(1);
  s.listener->take();
  SKCalloutView& callout = s.map->calloutView();
  EXPECT_TRUE(callout.isHidden());
  EXPECT_NE(callout.rightButton().imageForState(UIControlState::normal), nullptr);
  const SKAnnotation havana = pin(1007, 23.1, -82.4);
  s.map->showCalloutForAnnotation(havana, {0, 35}, true);
  EXPECT_FALSE(callout.isHidden());
  EXPECT_EQ(s.map->calloutAnnotation()->identifier(), 1007);
  // Animated: the map centres the pin at the same zoom, and the callout's bottom edge lies 35
  // points above it.
  EXPECT_EQ(s.map->visibleRegion(), (SKCoordinateRegion{{23.1, -82.4}, 10}));
  const CGPoint at = s.map->pointForCoordinate(havana.location());
  EXPECT_NEAR(callout.frame().maxY(), at.y - 35, 1e-9);
  EXPECT_NEAR(callout.frame().midX(), at.x, 1e-9);
  UserInput::tap(callout.rightButton());
  advance(1);
  EXPECT_EQ(s.listener->take(), "right; change 23.100000,-82.400000 zoom 10");
  s.map->hideCallout();
  EXPECT_TRUE(callout.isHidden());
  EXPECT_FALSE(s.map->calloutAnnotation());
}

TEST(SKMapView, DrawsAndCentresOnThePositionTheKitKnows) {
  Shown s;
  s.map->setVisibleRegion({{21, -79}, 12});
  s.map->settings().showCurrentPosition = false;
  CLLocationManager::setDeviceLocation(CLLocation::at(23.1, -82.4));
  EXPECT_EQ(s.map->currentPosition(), std::nullopt);
  s.map->settings().showCurrentPosition = true;
  EXPECT_EQ(s.map->currentPosition(), (CLLocationCoordinate2D{23.1, -82.4}));
  // The positioner's last report takes precedence.
  auto& positioner = SKPositionerService::sharedInstance();
  positioner.startLocationUpdate();
  positioner.reportLocation(CLLocation::at(22.5, -80.1));
  runUntilIdle();
  EXPECT_EQ(s.map->currentPosition(), (CLLocationCoordinate2D{22.5, -80.1}));
  s.map->centerOnCurrentPosition();
  EXPECT_EQ(s.map->visibleRegion(), (SKCoordinateRegion{{22.5, -80.1}, 12}));
  advance(1.4);
  EXPECT_EQ(s.listener->take(), "");
  advance(0.1);
  EXPECT_EQ(s.listener->take(), "change 22.500000,-80.100000 zoom 12");
}

TEST(SKMapView, HoldsItsDelegatesWeakly) {
  Shown s;
  s.listener.reset();
  s.map->setVisibleRegion(kCuba);
  s.map->addAnnotation(pin(1, 21.35, -79.37), {});
  SKMapViewInput::tapAnnotation(*s.map, 1);
  s.map->showCalloutForAnnotation(*s.map->annotationWithID(1), {0, 35}, false);
  UserInput::tap(s.map->calloutView().rightButton());
  advance(1);
  EXPECT_EQ(s.map->delegate(), nullptr);
  EXPECT_EQ(s.map->calloutView().delegate(), nullptr);
}

}  // namespace
}  // namespace platform
