// The map on the simulated device: what the screen dump shows of a map and its callout, and
// what a person does to it (choose a pin, pinch, drag).
#include <gtest/gtest.h>

#include "platform/device/CommandInterpreter.h"
#include "platform/device/DeviceInput.h"
#include "platform/device/MapPicture.h"
#include "platform/device/MapPinNames.h"
#include "platform/device/ScreenDump.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/SKMapView.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UINavigationController.h"
#include "support/UIKitTesting.h"

using namespace platform;

namespace {

SKAnnotation pin(int32_t id, double latitude, double longitude) {
  SKAnnotation a;
  a.setIdentifier(id);
  a.setLocation({latitude, longitude});
  return a;
}

// A screen in a navigation controller whose view is a 320 x 320 map at zoom 10 around (23, -82),
// with pins 1 and 2 in one cell south-east of the middle, 3 north-west of it and 4 far away; the
// map reports its selections to `selected`.
struct MapScreen : SKMapViewDelegate {
  std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
  std::shared_ptr<UINavigationController> nav = std::make_shared<UINavigationController>(screen);
  std::shared_ptr<SKMapView> map = std::make_shared<SKMapView>(CGRect::make(0, 0, 320, 320));
  std::shared_ptr<UIWindow> window;
  std::vector<int32_t> selected;

  void mapViewDidSelectAnnotation(SKMapView& m, const SKAnnotation& a) override {
    selected.push_back(a.identifier());
    m.calloutView().titleLabel().setText("Pin " + std::to_string(a.identifier()));
    m.calloutView().subtitleLabel().setText("Calle " + std::to_string(a.identifier()));
    m.calloutView().rightButton().setTitle(std::string("O"), UIControlState::normal);
    m.showCalloutForAnnotation(a, {0, 35}, false);
  }
};

std::shared_ptr<MapScreen> showMap() {
  auto s = std::make_shared<MapScreen>();
  s->screen->setTitle("Mapa");
  s->screen->view()->addSubview(s->map);
  s->map->setDelegate(std::shared_ptr<SKMapViewDelegate>(s, s.get()));
  s->map->setVisibleRegion({{23, -82}, 10});
  s->map->settings().showCurrentPosition = false;
  for (const auto& p :
       {pin(1, 22.98, -81.98), pin(2, 22.981, -81.981), pin(3, 23.1, -82.1), pin(4, 40, -3)}) {
    s->map->addAnnotation(p, {});
  }
  s->window = testing_support::showInWindow(s->nav);
  runUntilIdle();
  return s;
}

TEST(MapDeviceTest, TheDumpShowsTheRegionPinsPictureAndCallout) {
  auto s = showMap();
  auto spinner = std::make_shared<UIActivityIndicatorView>();
  spinner->startAnimating();
  s->screen->navigationItem().setRightBarButtonItems(
      {std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::fixedSpace),
       std::make_shared<UIBarButtonItem>(spinner)});
  EXPECT_EQ(dumpScreen(),
            "window UINavigationController\n"
            "screen UINavigationController\n"
            "  nav \"Mapa\" right spinner spinning\n"
            "  screen UIViewController \"Mapa\"\n"
            "    map 23.000000,-82.000000 zoom 10: 4 pins, 3 in view\n"
            "      +--------------------------------+\n"
            "      |                                |\n"
            "      |                                |\n"
            "      |                                |\n"
            "      |        o                       |\n"
            "      |                                |\n"
            "      |                                |\n"
            "      |                                |\n"
            "      |                 2              |\n"
            "      |                                |\n"
            "      |                                |\n"
            "      |                                |\n"
            "      |                                |\n"
            "      |                                |\n"
            "      |                                |\n"
            "      +--------------------------------+\n"
            "      " +
                std::string(kMapPictureLegend) + "\n");
  // A chosen pin, the callout and the user's position.
  setMapPinNames({[](const std::string& text) {
                    return text == "Uno" ? std::vector<int32_t>{1} : std::vector<int32_t>{};
                  },
                  [](int64_t place) { return std::optional<int32_t>(int32_t(place)); }});
  EXPECT_TRUE(DeviceInput::choosePin("Uno"));
  CLLocationManager::setDeviceLocation(CLLocation::at(23.02, -82.02));
  s->map->settings().showCurrentPosition = true;
  const std::string dump = dumpScreen();
  EXPECT_NE(dump.find("map 23.000000,-82.000000 zoom 10: 4 pins, 3 in view, you at "
                      "23.020000,-82.020000\n"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("|              *                 |"), std::string::npos) << dump;
  EXPECT_NE(dump.find("|                 @              |"), std::string::npos) << dump;
  EXPECT_NE(dump.find("      callout \"Pin 1\" \"Calle 1\" button \"O\"\n"), std::string::npos)
      << dump;
}

TEST(MapDeviceTest, APinIsChosenByItsPlacesNameOrIdentifierWhenAFingerCanReachIt) {
  auto s = showMap();
  // Without the program's names, a number names a pin itself.
  EXPECT_TRUE(DeviceInput::choosePin("3"));
  EXPECT_FALSE(DeviceInput::choosePin("Tres"));
  setMapPinNames({[](const std::string& text) {
                    if (text == "Lejos") return std::vector<int32_t>{4};
                    if (text == "Casa") return std::vector<int32_t>{4, 2};  // the first in view
                    return std::vector<int32_t>{};
                  },
                  [](int64_t place) -> std::optional<int32_t> {
                    if (place == 7) return 1;
                    return std::nullopt;
                  }});
  EXPECT_TRUE(DeviceInput::choosePin("7"));
  EXPECT_TRUE(DeviceInput::choosePin("Casa"));
  EXPECT_EQ(s->selected, (std::vector<int32_t>{3, 1, 2}));
  const InputOutcome far = DeviceInput::choosePin("Lejos");
  EXPECT_FALSE(far);
  EXPECT_EQ(far.message,
            "pin refused: the pin of \"Lejos\" lies outside the visible region (swipe or zoom out "
            "to bring it in)");
  EXPECT_EQ(DeviceInput::choosePin("Nada").message,
            "pin refused: no pin on the map is named \"Nada\"");
  s->map->setHidden(true);
  EXPECT_EQ(DeviceInput::choosePin("Casa").message, "pin refused: no map on the screen");
}

TEST(MapDeviceTest, CommandsPinchAndDragTheMap) {
  auto s = showMap();
  CommandInterpreter interpreter;
  EXPECT_EQ(interpreter.performLine("zoom in")->message,
            "zoomed in to 23.000000,-82.000000 zoom 11");
  EXPECT_EQ(interpreter.performLine("zoom out")->message,
            "zoomed out to 23.000000,-82.000000 zoom 10");
  EXPECT_EQ(CommandInterpreter::parse("zoom sideways").error, "zoom needs a direction: in or out");
  EXPECT_EQ(CommandInterpreter::parse("pin").error, "pin needs a text");
  // A swipe drags the map by half its size: left shows what lies east.
  const double before = s->map->visibleRegion().center.longitude;
  EXPECT_EQ(interpreter.performLine("swipe left")->status, CommandOutcome::Status::done);
  const double after = s->map->visibleRegion().center.longitude;
  EXPECT_NEAR(after - before, 160.0 / (256 * 1024) * 360, 1e-9);
  EXPECT_EQ(interpreter.performLine("pin 4")->status, CommandOutcome::Status::refused);
}

}  // namespace
