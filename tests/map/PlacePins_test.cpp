// The device shell's map pins by the places they stand for.
#include "map/PlacePins.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/ScreenWork.h"
#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "map/MapViewController.h"
#include "map/MapViewWrapper.h"
#include "platform/device/CommandInterpreter.h"
#include "platform/device/DeviceInput.h"
#include "platform/device/MapPinNames.h"
#include "platform/device/PinNameIndex.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "support/GuideFixture.h"
#include "support/HeldQueue.h"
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
  // The map of all places shown in a window, the reading of its pins held in `pinsQueue_`
  // (nothing has run on the main queue yet: the map sets itself up one turn later), and a
  // person at the terminal who chooses pins by their places.
  void showMapWithHeldPins() {
    MapViewWrapper::setPinsQueue(pinsQueue_);
    auto screen = std::make_shared<MapViewController>(Restaurants::shared());
    window_ =
        testing_support::showInWindow(std::make_shared<platform::UINavigationController>(screen));
    platform::setMapPinNames({&PlacePins::namesOfPins, &PlacePins::pinOfPlace, &PlacePins::index});
  }
  // Lets the held reading of the pins go, off the main thread; the pins follow on the main queue.
  void releasePins() {
    std::thread reader([queue = pinsQueue_] { queue->runAll(); });
    reader.join();
  }
  static platform::BackgroundWork personAnswers() {
    platform::BackgroundWork background;
    background.waitForAll = false;
    background.answerWork = {{std::string(ScreenWork::kMapPins), "the map's pins"}};
    return background;
  }

  std::shared_ptr<test::HeldQueue> pinsQueue_ = std::make_shared<test::HeldQueue>();
  std::shared_ptr<platform::UIWindow> window_;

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
  platform::setMapPinNames({&PlacePins::namesOfPins, &PlacePins::pinOfPlace, &PlacePins::index});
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

// A person who names a pin right after the map appears, while its pins are still being read,
// is answered once they are in when they come within the answer's wait; past it the command is
// refused for now, saying the pins are still coming, never that no pin has that name.
TEST_F(PlacePinsTest, APinNamedWhileThePinsAreComingWaitsForThem) {
  writeGuideWithPlaces({"Taberna de Ángela"});  // place 7
  showMapWithHeldPins();
  platform::CommandInterpreter person(personAnswers());
  const double start = platform::now();
  platform::mainQueue().asyncAfter(0.1, [this] { releasePins(); });
  const platform::CommandOutcome outcome = *person.performLine("pin 7");
  EXPECT_EQ(outcome.message, "tapped the pin of \"Taberna de Ángela\"");
  EXPECT_EQ(person.stillComing(), "");
  EXPECT_LE(platform::now() - start, platform::AnswerRule::kPersonWait);
  EXPECT_EQ(person.performLine("pin Taberna de Angela")->message,
            "tapped the pin of \"Taberna de Ángela\"");
}

TEST_F(PlacePinsTest, APinNamedWhileThePinsAreStillComingIsRefusedForNow) {
  writeGuideWithPlaces({"Taberna de Ángela"});  // place 7
  showMapWithHeldPins();
  platform::CommandInterpreter person(personAnswers());
  for (const char* command : {"pin 7", "pin Taberna de Angela"}) {
    SCOPED_TRACE(command);
    const double start = platform::now();
    const platform::CommandOutcome outcome = *person.performLine(command);
    EXPECT_EQ(outcome.status, platform::CommandOutcome::Status::refused);
    EXPECT_EQ(outcome.message,
              "pin refused for now: the screen is still filling in with the map's pins (wait 1, "
              "then try again)");
    EXPECT_EQ(person.stillComing(), "still coming: the map's pins (screen or wait 1 shows it)");
    EXPECT_NEAR(platform::now() - start, platform::AnswerRule::kPersonWait, 1e-6);
  }
  // Once they are in, the same command takes the pin.
  releasePins();
  EXPECT_EQ(person.performLine("pin 7")->message, "tapped the pin of \"Taberna de Ángela\"");
  EXPECT_EQ(person.stillComing(), "");
}

// The names of the places are indexed for the device off the main thread, as the pins' table is
// read: the index names each pin as namesOfPins does, and a changed guide's table replaces it
// (until its own index is in, there is none: the device asks for the names of the pins in view).
TEST_F(PlacePinsTest, ThePinsNamesAreIndexedAsTheirTableIsRead) {
  writeGuideWithPlaces({"Casa", "La Casa Vieja", "Bar Casa"});  // places 7 to 9
  EXPECT_EQ(PlacePins::index(), nullptr);
  showMapWithHeldPins();
  platform::runUntilIdle();
  EXPECT_EQ(PlacePins::index(), nullptr);  // the table is being read
  releasePins();
  platform::runUntilIdle();
  auto indexNames = [](const platform::PinNameIndex& index) {
    std::vector<int32_t> pins;
    Views names;
    for (size_t i = 0; i < index.size(); ++i) {
      pins.push_back(index.pin(i));
      names.push_back(index.name(i));
    }
    EXPECT_EQ(PlacePins::namesOfPins(pins).names, names);
    return names;
  };
  ASSERT_NE(PlacePins::index(), nullptr);
  // Every named place, with coordinates or not (places 101 and 102 have none).
  EXPECT_EQ(indexNames(*PlacePins::index()),
            (Views{"Casa", "La Casa Vieja", "Bar Casa", "Casa Pepe", "La Bodeguita", "El Aljibe"}));
  // An update renames place 8.
  auto d = test::smallGuide();
  guide::Restaurant renamed = test::place(8, 10, "La Casa Nueva");
  renamed.latitud = 23.0;
  renamed.longitud = -82.0;
  d.restaurants.push_back(renamed);
  writeGuideDated(d, "20170401");
  Restaurants::shared()->reload();
  platform::runUntilIdle();  // "RestaurantsDidReload": the new table is being read
  releasePins();
  platform::runUntilIdle();
  ASSERT_NE(PlacePins::index(), nullptr);
  EXPECT_EQ(PlacePins::index()->name(0), "La Casa Nueva");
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
