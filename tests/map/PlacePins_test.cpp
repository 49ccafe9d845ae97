// The device shell's map pins by the places they stand for.
#include "map/PlacePins.h"

#include <gtest/gtest.h>

#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "map/MapViewController.h"
#include "map/MapViewWrapper.h"
#include "platform/device/DeviceInput.h"
#include "platform/device/MapPinNames.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "support/GuideFixture.h"
#include "support/UIKitTesting.h"

namespace {

using Views = std::vector<std::string_view>;

class PlacePinsTest : public test::GuideTest {
 protected:
  // The small guide's place 100 "Casa Pepe" (pin 1100; places 101 and 102 have no coordinates),
  // and places of the given names with coordinates, numbered from 7.
  void writeGuideWithPlaces(const std::vector<std::string>& names) {
    auto d = test::smallGuide();
    int64_t id = 7;
    for (const std::string& name : names) {
      guide::Restaurant r = test::place(id++, 10, name);
      r.latitud = 23.0;
      r.longitud = -82.0;
      d.restaurants.push_back(r);
    }
    writeGuide(d);
  }
  // The shared map's pins come once the place table is loaded off the main thread.
  static void buildMap() {
    MapViewWrapper::sharedMapView();
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    platform::runUntilIdle();
  }
};

TEST_F(PlacePinsTest, EachPinIsNamedByItsPlaceWithoutReadingBriefs) {
  writeGuideWithPlaces({"Casa", "La Casa Vieja", "Bar Casa"});  // places 7 to 9
  const std::vector<int32_t> pins{1009, 1100, 1007, 1555, 1008};
  EXPECT_EQ(PlacePins::namesOfPins(pins).names, Views(5));  // no map yet
  buildMap();
  // The names come from the place table the pins came from: no brief is read, and none kept.
  auto restaurants = MapViewWrapper::restaurants();
  const uint64_t blocks = restaurants->guideBlockCount();
  // Place 555 is not in the guide.
  EXPECT_EQ(PlacePins::namesOfPins(pins).names,
            (Views{"Bar Casa", "Casa Pepe", "Casa", "", "La Casa Vieja"}));
  EXPECT_EQ(restaurants->guideBlockCount(), blocks);
  EXPECT_EQ(restaurants->cacheSizes().briefs, 0u);
}

TEST_F(PlacePinsTest, BeforeTheGuidesPinsComeAPlacesOwnPinIsNamedByItsBrief) {
  writeGuideWithPlaces({"Casa"});
  MapViewWrapper::sharedMapView();  // the guide's pins are on their way
  ASSERT_TRUE(MapViewWrapper::pinOf(7));
  EXPECT_EQ(PlacePins::namesOfPins(std::vector<int32_t>{1007}).names, (Views{"Casa"}));
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
  EXPECT_EQ(PlacePins::namesOfPins(std::vector<int32_t>{1100, 1007}).names,
            (Views{"Casa Pepe", "Casa"}));
}

// A person chooses a pin at the terminal: no place's brief is read but the chosen one's (for its
// callout), however many pins the map holds.
TEST_F(PlacePinsTest, ChoosingAPinReadsTheBriefOfThatPlaceAlone) {
  std::vector<std::string> names;
  for (int i = 0; i < 90; ++i) names.push_back("Sitio " + std::to_string(i));  // places 7 to 96
  names.push_back("La Casa Vieja");                                            // place 97
  writeGuideWithPlaces(names);
  auto screen = std::make_shared<MapViewController>(Restaurants::shared());
  auto nav = std::make_shared<platform::UINavigationController>(screen);
  auto window = testing_support::showInWindow(nav);
  platform::advance(1);
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::advance(1);
  platform::setMapPinNames({&PlacePins::namesOfPins, &PlacePins::pinOfPlace});
  auto restaurants = MapViewWrapper::restaurants();
  ASSERT_EQ(MapViewWrapper::annotations().size(), 92u);
  EXPECT_EQ(restaurants->cacheSizes().briefs, 0u);
  EXPECT_EQ(platform::DeviceInput::choosePin("7").message, "tapped the pin of \"Sitio 0\"");
  EXPECT_EQ(restaurants->cacheSizes().briefs, 1u);
  platform::advance(1);
  EXPECT_EQ(platform::DeviceInput::choosePin("casa vieja").message,
            "tapped the pin of \"La Casa Vieja\"");
  EXPECT_EQ(restaurants->cacheSizes().briefs, 2u);
  platform::advance(1);
  EXPECT_FALSE(platform::DeviceInput::choosePin("Ningún sitio"));
  EXPECT_EQ(restaurants->cacheSizes().briefs, 2u);
}

TEST_F(PlacePinsTest, APlaceHasAPinOnlyWhenTheMapShowsIt) {
  writeGuideWithPlaces({"Casa"});
  buildMap();
  EXPECT_EQ(PlacePins::pinOfPlace(7), std::optional<int32_t>(1007));
  EXPECT_EQ(PlacePins::pinOfPlace(100), std::optional<int32_t>(1100));
  EXPECT_EQ(PlacePins::pinOfPlace(101), std::nullopt);  // no coordinates
  EXPECT_EQ(PlacePins::pinOfPlace(555), std::nullopt);  // not in the guide
}

}  // namespace
