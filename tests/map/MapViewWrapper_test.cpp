#include "map/MapViewWrapper.h"

#include <gtest/gtest.h>

#include "core/ScreenWork.h"
#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkUnderWay.h"
#include "support/GuideFixture.h"

namespace {

using platform::SKMapView;

class MapViewWrapperTest : public test::GuideTest {
 protected:
  // The small guide's places 100 (with coordinates), 101 and 102 (without), and `extra` ones.
  guide::GuideDescription guideWith(std::vector<guide::Restaurant> extra) {
    auto d = test::smallGuide();
    for (auto& r : extra) d.restaurants.push_back(r);
    return d;
  }
  // The pins come once the place table is loaded off the main thread.
  static std::shared_ptr<SKMapView> mapWithPins() {
    auto map = MapViewWrapper::sharedMapView();
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    platform::runUntilIdle();
    return map;
  }
  static guide::Restaurant at(int64_t id, double latitude, double longitude) {
    auto r = test::place(id, 10, "Sitio " + std::to_string(id));
    r.latitud = latitude;
    r.longitud = longitude;
    return r;
  }
};

TEST_F(MapViewWrapperTest, BuildsOnePinPerPlaceWithCoordinatesSouthFirst) {
  writeGuide(guideWith({at(7, 23.1, -82.4), at(8, 20.0, -76.0), at(9, 21.5, -79.0)}));
  MapViewWrapper::setLocationState(LocationState::onAndCentered);
  EXPECT_FALSE(MapViewWrapper::hasSharedMapView());
  auto map = mapWithPins();
  // Places 101 and 102 have no coordinates: no pins, the others are shown.
  EXPECT_EQ(map->annotationIdentifiersInDrawingOrder(),
            (std::vector<int32_t>{1008, 1009, 1007, 1100}));
  const auto& pins = MapViewWrapper::annotations();
  ASSERT_EQ(pins.size(), 4u);
  EXPECT_EQ(pins.at(7).identifier(), 1007);
  EXPECT_EQ(pins.at(7).annotationType(), 39);
  EXPECT_EQ(pins.at(7).location(), (platform::CLLocationCoordinate2D{23.1, -82.4}));
  EXPECT_EQ(map->animationSettingsOfAnnotation(1007), platform::SKAnimationSettings{});
  EXPECT_EQ(MapViewWrapper::locationState(), LocationState::off);
  // Settings and the restyled callout.
  EXPECT_EQ(map->settings(), (platform::SKMapSettings{false, false, true, false}));
  auto& callout = map->calloutView();
  EXPECT_EQ(callout.rightButton().imageForState(platform::UIControlState::normal), nullptr);
  EXPECT_EQ(callout.rightButton().currentAttributedTitle()->toString(),
            "\"O\" {font: Zarbuto-Icons 25; color: rgb(0 0 0 0.501961); baseline: 1}");
  EXPECT_EQ(callout.leftButton().frame(), platform::CGRect::make(7, 2.5, 40, 40));
  EXPECT_EQ(callout.leftButton().imageView().contentMode(),
            platform::UIViewContentMode::scaleAspectFill);
  EXPECT_TRUE(callout.leftButton().imageView().clipsToBounds());
  EXPECT_EQ(callout.titleLabel().frame().origin, (platform::CGPoint{55, 3}));
  EXPECT_EQ(callout.subtitleLabel().frame().origin, (platform::CGPoint{55, 25}));
  EXPECT_EQ(callout.titleLabel().numberOfLines(), 1);
  EXPECT_EQ(callout.subtitleLabel().lineBreakMode(), platform::NSLineBreakMode::byTruncatingTail);
  // Later calls give the same view and add nothing.
  MapViewWrapper::setLocationState(LocationState::waiting);
  EXPECT_EQ(MapViewWrapper::sharedMapView(), map);
  EXPECT_EQ(map->annotationCount(), 4u);
  EXPECT_EQ(MapViewWrapper::locationState(), LocationState::waiting);
}

TEST_F(MapViewWrapperTest, AGuideWithoutCoordinatesGivesAStyledMapWithoutPins) {
  auto d = test::smallGuide();
  d.restaurants[0].latitud.reset();
  writeGuide(d);
  auto map = mapWithPins();
  EXPECT_EQ(map->annotationCount(), 0u);
  EXPECT_FALSE(map->settings().rotationEnabled);
  EXPECT_EQ(map->calloutView().titleLabel().frame().origin, (platform::CGPoint{55, 3}));
}

TEST_F(MapViewWrapperTest, PinsFollowAReloadedGuideKeepingTheRegionAndAnOpenCallout) {
  writeGuide(guideWith({at(7, 23.1, -82.4), at(8, 20.0, -76.0)}));
  auto map = mapWithPins();
  const platform::SKCoordinateRegion region{{22, -80}, 9};
  map->setVisibleRegion(region);
  map->showCalloutForAnnotation(MapViewWrapper::annotations().at(7), {0, 35}, false);
  // The update: place 8 is gone, 7 moved, 9 is new.
  writeGuideDated(guideWith({at(7, 23.2, -82.3), at(9, 21.5, -79.0)}), "20170401");
  Restaurants::shared()->reload();
  platform::runUntilIdle();  // "RestaurantsDidReload"
  // The new guide's pins are on their way; the map shows the pins it has meanwhile, and no
  // answer waits for them.
  EXPECT_TRUE(MapViewWrapper::pinsComing());
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kMapPins), 0u);
  // The new guide's place table is loaded off the main thread, then the pins follow, and the
  // map's index of where they lie, made off the main thread.
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
  ASSERT_TRUE(platform::runMainLoopUntil([&] { return map->pinIndexCurrent(); }));
  EXPECT_EQ(map->pinIndex().size(), 3u);
  EXPECT_TRUE(Restaurants::shared()->hasPlaceTable());
  EXPECT_EQ(map->annotationIdentifiersInDrawingOrder(), (std::vector<int32_t>{1009, 1100, 1007}));
  EXPECT_EQ(map->annotationWithID(1008), nullptr);
  EXPECT_EQ(map->annotationWithID(1007)->location(),
            (platform::CLLocationCoordinate2D{23.2, -82.3}));
  EXPECT_FALSE(MapViewWrapper::annotations().contains(8));
  EXPECT_EQ(MapViewWrapper::annotations().at(9).identifier(), 1009);
  EXPECT_EQ(map->visibleRegion(), region);
  EXPECT_EQ(map->calloutAnnotation()->identifier(), 1007);
  EXPECT_EQ(MapViewWrapper::sharedMapView(), map);
}

// A guide's pins go on the map a few thousand a main-queue task; a reload while they are on
// their way leaves the new guide's pins, and only those.
TEST_F(MapViewWrapperTest, ManyPinsComeInStepsAndAReloadMeanwhileEndsWithTheNewGuides) {
  std::vector<guide::Restaurant> many;
  for (int64_t id = 1000; id < 10000; ++id) many.push_back(at(id, 20 + id * 1e-4, -80));
  writeGuide(guideWith(many));
  auto map = MapViewWrapper::sharedMapView();
  // The pins are coming (work the screen waits for) until the last step has placed them.
  int placed = 0;
  MapViewWrapper::whenPinsPlaced([&] { ++placed; });
  EXPECT_TRUE(MapViewWrapper::pinsComing());
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kMapPins), 1u);
  sharedOperationQueue().waitUntilAllOperationsAreFinished();  // the first step is queued
  EXPECT_TRUE(MapViewWrapper::pinsComing());
  // The update, announced after the first step: it keeps the even places only.
  std::vector<guide::Restaurant> even;
  for (const auto& r : many)
    if (r.id % 2 == 0) even.push_back(r);
  writeGuideDated(guideWith(even), "20170401");
  Restaurants::shared()->reload();
  for (int i = 0; i < 3; ++i) {
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    platform::runUntilIdle();
  }
  EXPECT_EQ(map->annotationIdentifiersInDrawingOrder().size(), even.size() + 1);  // and 100
  EXPECT_EQ(MapViewWrapper::annotations().size(), even.size() + 1);
  EXPECT_EQ(map->annotationWithID(1000 + 1001), nullptr);
  ASSERT_NE(map->annotationWithID(1000 + 1002), nullptr);
  // Told once, when the newest set was in; a call when nothing is coming runs at once.
  EXPECT_FALSE(MapViewWrapper::pinsComing());
  EXPECT_EQ(placed, 1);
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kMapPins), 0u);
  MapViewWrapper::whenPinsPlaced([&] { ++placed; });
  EXPECT_EQ(placed, 2);
}

// The main thread places a guide's pins a bounded number a task, each task posting the next: no
// task places more than kPinsPerStep, whatever the machine's speed, and the pins are coming until
// the last task; what runs between two tasks (a command's input, an answer) waits for one step
// at most.
TEST_F(MapViewWrapperTest, EachMainTaskPlacesABoundedNumberOfPins) {
  std::vector<guide::Restaurant> many;
  for (int64_t id = 1000; id < 10000; ++id) many.push_back(at(id, 20 + id * 1e-4, -80));
  writeGuide(guideWith(many));
  auto map = MapViewWrapper::sharedMapView();
  sharedOperationQueue().waitUntilAllOperationsAreFinished();  // the first step is queued
  size_t before = map->annotationCount();
  int steps = 0;
  while (MapViewWrapper::pinsComing()) {
    ASSERT_LT(steps, 1000);
    // One turn of the loop: the tasks queued now run, not those they post.
    platform::runUntilIdleWithin(platform::now());
    const size_t placed = map->annotationCount() - before;
    EXPECT_LE(placed, MapViewWrapper::kPinsPerStep);
    before = map->annotationCount();
    ++steps;
  }
  EXPECT_GE(steps,
            int((many.size() + MapViewWrapper::kPinsPerStep - 1) / MapViewWrapper::kPinsPerStep));
  EXPECT_EQ(map->annotationCount(), many.size() + 1);  // and 100
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kMapPins), 0u);
  platform::runUntilIdle();
}

TEST_F(MapViewWrapperTest, AnIdentifierThatDoesNotFitAPinGetsNone) {
  EXPECT_EQ(MapViewWrapper::pinIdentifier(7), 1007);
  EXPECT_EQ(MapViewWrapper::pinIdentifier(2147482647), 2147483647);
  EXPECT_EQ(MapViewWrapper::pinIdentifier(2147482648), std::nullopt);
  EXPECT_EQ(MapViewWrapper::placeOfPin(1007), 7);
  writeGuide(guideWith({at(7, 23.1, -82.4), at(3000000000, 22.0, -80.0)}));
  platform::LogCapture console;
  auto map = mapWithPins();
  EXPECT_EQ(map->annotationCount(), 2u);
  EXPECT_EQ(console.text(),
            "Map: 1 places have identifiers too large for a pin and are not on the map");
}

}  // namespace
