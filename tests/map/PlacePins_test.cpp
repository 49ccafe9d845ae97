// The device shell's map pins by the places they stand for.
#include "map/PlacePins.h"

#include <gtest/gtest.h>

#include "core/SharedQueue.h"
#include "map/MapViewWrapper.h"
#include "platform/foundation/RunLoop.h"
#include "support/GuideFixture.h"

namespace {

using Named = std::vector<std::pair<int32_t, std::string>>;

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

TEST_F(PlacePinsTest, EachPinWithItsPlaceNameByPlace) {
  writeGuideWithPlaces({"Casa", "La Casa Vieja", "Bar Casa"});  // places 7 to 9
  EXPECT_TRUE(PlacePins::pinNames().empty());                   // no map yet
  buildMap();
  // Places 101 and 102 have no coordinates, so no pins.
  EXPECT_EQ(
      PlacePins::pinNames(),
      (Named{{1007, "Casa"}, {1008, "La Casa Vieja"}, {1009, "Bar Casa"}, {1100, "Casa Pepe"}}));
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
