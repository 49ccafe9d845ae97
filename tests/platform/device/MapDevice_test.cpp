// The map on the simulated device: what the screen dump shows of a map and its callout, and
// what a person does to it (choose a pin, pinch, drag); the picture, the count in view and the
// bare spot against the same computed pin by pin.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <span>

#include "platform/device/CommandInterpreter.h"
#include "platform/device/DeviceInput.h"
#include "platform/device/MapPicture.h"
#include "platform/device/MapPinNames.h"
#include "platform/device/PinNameIndex.h"
#include "platform/device/ScreenDump.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkUnderWay.h"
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

  void mapViewDidTapAtCoordinate(SKMapView& m, CLLocationCoordinate2D where) override {
    tapped.push_back(where);
    m.hideCallout();
  }
  std::vector<CLLocationCoordinate2D> tapped;

  void mapViewDidSelectAnnotation(SKMapView& m, const SKAnnotation& a) override {
    selected.push_back(a.identifier());
    m.calloutView().titleLabel().setText("Pin " + std::to_string(a.identifier()));
    m.calloutView().subtitleLabel().setText("Calle " + std::to_string(a.identifier()));
    m.calloutView().rightButton().setTitle(std::string("O"), UIControlState::normal);
    m.showCalloutForAnnotation(a, {0, 35}, false);
  }
};

// The program's names of pins, from a table of pin and name.
std::function<MapPinNames::Names(std::span<const int32_t>)> namesOf(
    std::map<int32_t, std::string> table) {
  auto names = std::make_shared<const std::map<int32_t, std::string>>(std::move(table));
  return [names](std::span<const int32_t> pins) {
    MapPinNames::Names out{{}, names};
    for (int32_t pin : pins) {
      const auto named = names->find(pin);
      out.names.push_back(named == names->end() ? std::string_view() : named->second);
    }
    return out;
  };
}

// The same table indexed, as the program indexes its names (PinNameIndex.h).
std::function<std::shared_ptr<const PinNameIndex>()> indexOf(
    const std::map<int32_t, std::string>& table) {
  std::vector<std::pair<int32_t, std::string_view>> named(table.begin(), table.end());
  return [index = PinNameIndex::make(std::move(named))] { return index; };
}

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

// Each pin's cell, as the picture's legend says: how many pins a cell holds, "#" from ten.
std::vector<std::string> pictureOnePinAtATime(const SKMapView& map, int columns, int rows) {
  std::vector<std::vector<int>> counts(size_t(rows), std::vector<int>(size_t(columns), 0));
  const CGRect b = map.bounds();
  for (const SKAnnotation& a : map.annotations()) {
    const CGPoint p = map.pointForCoordinate(a.location());
    if (!map.isCoordinateVisible(a.location())) continue;
    ++counts[size_t(std::min(rows - 1, int(p.y / b.size.height * rows)))]
            [size_t(std::min(columns - 1, int(p.x / b.size.width * columns)))];
  }
  std::vector<std::string> out{"+" + std::string(size_t(columns), '-') + "+"};
  for (const auto& row : counts) {
    std::string line = "|";
    for (int n : row) line += n == 0 ? ' ' : n == 1 ? 'o' : n < 10 ? char('0' + n) : '#';
    out.push_back(line + "|");
  }
  out.push_back(out.front());
  return out;
}

TEST(MapDeviceTest, ThePictureTheCountAndTheBareSpotAreThoseOfEachPinInView) {
  auto map = std::make_shared<SKMapView>(CGRect::make(0, 0, 320, 504));
  map->settings().showCurrentPosition = false;
  std::mt19937_64 draw(5);
  // A country of many pins, a dense town, and single pins here and there.
  std::uniform_real_distribution<double> latitude(19.8, 23.2), longitude(-84.9, -74.2);
  std::normal_distribution<double> town(0, 0.02);
  int32_t id = 1;
  for (int i = 0; i < 20'000; ++i)
    map->addAnnotation(pin(id++, latitude(draw), longitude(draw)), {});
  for (int i = 0; i < 3'000; ++i)
    map->addAnnotation(pin(id++, 23.1 + town(draw), -82.4 + town(draw)), {});
  const SKCoordinateRegion regions[] = {{{21.35, -79.37}, 5.1f}, {{23.1, -82.4}, 9},
                                        {{23.1, -82.4}, 12},     {{23.1, -82.4}, 15},
                                        {{22.0, -84.0}, 7},      {{23.1, -82.4}, 19}};
  for (const SKCoordinateRegion& region : regions) {
    SCOPED_TRACE(region.toString());
    map->setVisibleRegion(region);
    EXPECT_EQ(mapPicture(*map), pictureOnePinAtATime(*map, kMapPictureColumns, kMapPictureRows));
    EXPECT_EQ(mapPicture(*map, 7, 3), pictureOnePinAtATime(*map, 7, 3));
    size_t inView = 0;
    for (const SKAnnotation& a : map->annotations())
      inView += map->isCoordinateVisible(a.location());
    EXPECT_EQ(pinsInView(*map), inView);
    // The bare spot: the middle of the cell without pins nearest the map's middle.
    const auto picture = pictureOnePinAtATime(*map, kMapPictureColumns, kMapPictureRows);
    std::optional<CGPoint> bare;
    double nearest = 0;
    for (int r = 0; r < kMapPictureRows; ++r) {
      for (int c = 0; c < kMapPictureColumns; ++c) {
        if (picture[size_t(r + 1)][size_t(c + 1)] != ' ') continue;
        const CGPoint p{(c + 0.5) * 320 / kMapPictureColumns, (r + 0.5) * 504 / kMapPictureRows};
        const double d = (p.x - 160) * (p.x - 160) + (p.y - 252) * (p.y - 252);
        if (!bare || d < nearest) {
          bare = p;
          nearest = d;
        }
      }
    }
    EXPECT_EQ(bareSpot(*map), bare);
  }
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
  setMapPinNames({namesOf({{1, "Uno"}}),
                  [](int64_t place) { return std::optional<int32_t>(int32_t(place)); },
                  {}});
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

// The same with the program's names as it names each pin, and as it indexes them all.
TEST(MapDeviceTest, APinIsChosenByItsPlacesNameOrIdentifierWhenAFingerCanReachIt) {
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "indexed" : "named pin by pin");
    setMapPinNames({});
    auto s = showMap();
    // Without the program's names, a number names a pin itself.
    EXPECT_TRUE(DeviceInput::choosePin("3"));
    EXPECT_FALSE(DeviceInput::choosePin("Tres"));
    s->map->addAnnotation(pin(5, 40.5, -3.5), {});  // far away too
    const std::map<int32_t, std::string> table{
        {1, "El Siete"}, {4, "Casa"}, {2, "Casa Azul"}, {5, "Lejos"}};
    setMapPinNames({namesOf(table),
                    [](int64_t place) -> std::optional<int32_t> {
                      if (place == 7) return 1;
                      if (place == 40) return 4;
                      return std::nullopt;
                    },
                    indexed ? indexOf(table) : nullptr});
    EXPECT_EQ(DeviceInput::choosePin("7").message, "tapped the pin of \"El Siete\"");
    // A person chooses among the pins they see: "Casa Azul" holds "Casa" and is in view; the
    // place named exactly "Casa" is not. The answer names the place.
    EXPECT_EQ(DeviceInput::choosePin("Casa").message, "tapped the pin of \"Casa Azul\"");
    // Without regard to case and accents when nothing matches as written.
    EXPECT_EQ(DeviceInput::choosePin("casa AZÚL").message, "tapped the pin of \"Casa Azul\"");
    EXPECT_EQ(s->selected, (std::vector<int32_t>{3, 1, 2, 2}));
    // Only pins outside the view are named: said so, by name or by number.
    for (const char* text : {"Lejos", "lejos", "40"}) {
      const InputOutcome far = DeviceInput::choosePin(text);
      EXPECT_FALSE(far);
      EXPECT_EQ(far.message,
                "pin refused: the pin of \"" + std::string(text) +
                    "\" lies outside the visible region (swipe or zoom out to bring it "
                    "in)");
    }
    EXPECT_EQ(DeviceInput::choosePin("Nada").message,
              "pin refused: no pin on the map is named \"Nada\"");
    s->map->setHidden(true);
    EXPECT_EQ(DeviceInput::choosePin("Casa").message, "pin refused: no map on the screen");
  }
}

// A person's `pin` while the map's pins are still coming is refused for now when no pin in view
// is named so: the pins beyond the view (a whole guide's, at the first look) are not named and
// matched only to word a refusal that says something else. The pins' work is held.
TEST(MapDeviceTest, APinRefusedForNowLooksOnlyAtThePinsInView) {
  auto s = showMap();
  s->map->addAnnotation(pin(5, 40.5, -3.5), {});  // far away too
  auto named = std::make_shared<size_t>(0);
  const auto names = namesOf({{1, "Uno"}, {2, "Dos"}, {3, "Tres"}, {4, "Cuatro"}, {5, "Cinco"}});
  setMapPinNames({[names, named](std::span<const int32_t> pins) {
                    *named += pins.size();
                    return names(pins);
                  },
                  {},
                  {}});
  BackgroundWork background;
  background.waitForAll = false;
  background.answerWork = {{"map pins", "the map's pins"}};
  CommandInterpreter person(background);
  {
    auto pins = beginWork("map pins");
    const CommandOutcome outcome = *person.performLine("pin Cuatro");
    EXPECT_EQ(outcome.message,
              "pin refused for now: the screen is still filling in with the map's pins (wait 1, "
              "then try again)");
    EXPECT_EQ(*named, 3u);  // pins 1, 2 and 3, those in view
  }
  // Once the pins are in, the refusal says where the pin is: every pin was looked at.
  *named = 0;
  EXPECT_EQ(person.performLine("pin Cuatro")->message,
            "pin refused: the pin of \"Cuatro\" lies outside the visible region (swipe or zoom "
            "out to bring it in)");
  EXPECT_EQ(*named, 5u);
  setMapPinNames({});
}

// A guide's worth of pins, many in view, with names drawn from a few words (thousands share one),
// written with or without accents and capitals; some pins are unnamed, and some named places have
// no pin on the map. The program's names count the pins they are asked about.
struct NamedCountry {
  std::shared_ptr<MapScreen> screen = showMap();
  std::map<int32_t, std::string> names;
  std::shared_ptr<size_t> asked = std::make_shared<size_t>(0);

  explicit NamedCountry(int pins) {
    std::mt19937_64 draw(11);
    const std::vector<std::string> words{"Casa", "casa", "Café", "CAFE", "Taberna", "Mar",
                                         "del",  "Ñico", "nico", "El",   "Bar",     "Sol"};
    std::uniform_int_distribution<size_t> word(0, words.size() - 1);
    std::uniform_real_distribution<double> latitude(22.5, 23.5), longitude(-82.5, -81.5);
    for (int32_t id = 10; id < 10 + pins; ++id) {
      if (id % 17 != 0) {
        std::string name = words[word(draw)];
        for (int more = int(draw() % 3); more > 0; --more) name += " " + words[word(draw)];
        names[id] = name;
      }
      if (id % 23 != 0) screen->map->addAnnotation(pin(id, latitude(draw), longitude(draw)), {});
    }
  }
  MapPinNames programsNames(bool indexed) const {
    return {[names = namesOf(names), asked = asked](std::span<const int32_t> pins) {
              *asked += pins.size();
              return names(pins);
            },
            {},
            indexed ? indexOf(names) : nullptr};
  }
};

// Where the index is in, a pin chosen by name is looked for among the pins the text names: the
// program is asked for no name, however many pins lie in view.
TEST(MapDeviceTest, APinChosenByNameLooksThroughTheIndexAndAsksForNoName) {
  NamedCountry country(3000);
  setMapPinNames(country.programsNames(true));
  country.screen->map->setVisibleRegion({{23, -82}, 8});
  ASSERT_GT(pinsInView(*country.screen->map), 2500u);
  EXPECT_TRUE(DeviceInput::choosePin("Taberna Sol"));
  EXPECT_TRUE(DeviceInput::choosePin("taberna sol"));
  EXPECT_EQ(DeviceInput::choosePin("Ningún Sitio").message,
            "pin refused: no pin on the map is named \"Ningún Sitio\"");
  EXPECT_EQ(*country.asked, 0u);
  setMapPinNames({});
}

// The index changes how the pins are looked for, never which is chosen: at every zoom (all pins
// in view, a town, a street where the named pins lie beyond the view), for texts that name many
// pins, one, none, or only as written without case and accents, the index and the names of the
// pins in view choose the same pin and refuse alike. Zoomed in, the index looks at no more than
// the pins in view would cost: the program is asked for the names of those pins at most.
TEST(MapDeviceTest, TheIndexChoosesThePinTheNamesInViewChoose) {
  NamedCountry country(3000);
  SKMapView& map = *country.screen->map;
  const SKCoordinateRegion regions[] = {
      {{23, -82}, 8}, {{23, -82}, 11}, {{23.2, -81.8}, 13}, {{23.1, -82.3}, 16}, {{40, -3}, 10}};
  const char* texts[] = {"Casa",     "casa",    "CASA",    "Cafe", "café del",        "Ñico",
                         "ÑICO",     "Mar Sol", "mar sol", "a",    "Taberna Taberna", "Nada",
                         "Casa Bar", "El",      "el bar",  "15",   "Sol Ñico Mar"};
  for (const SKCoordinateRegion& region : regions) {
    for (const char* text : texts) {
      SCOPED_TRACE(region.toString() + " " + text);
      std::string answers[2];
      std::vector<int32_t> chosen[2];
      for (const bool indexed : {false, true}) {
        setMapPinNames(country.programsNames(indexed));
        map.setVisibleRegion(region);
        *country.asked = 0;
        country.screen->selected.clear();
        answers[indexed] = DeviceInput::choosePin(text).message;
        chosen[indexed] = country.screen->selected;
        if (indexed) {
          map.setVisibleRegion(region);
          EXPECT_LE(*country.asked, pinsInView(map));
        }
      }
      EXPECT_EQ(answers[1], answers[0]);
      EXPECT_EQ(chosen[1], chosen[0]);
    }
  }
  setMapPinNames({});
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

TEST(MapDeviceTest, TapMapTouchesTheMapItselfBesideThePinsAndZoomSaysWhenItCannotGoOn) {
  auto s = showMap();
  CommandInterpreter interpreter;
  ASSERT_EQ(interpreter.performLine("pin 3")->status, CommandOutcome::Status::done);
  ASSERT_NE(dumpScreen().find("callout \"Pin 3\""), std::string::npos);
  // The middle of the map is bare: the finger goes there; the app closes the callout.
  const auto tap = interpreter.performLine("tap map");
  EXPECT_EQ(tap->status, CommandOutcome::Status::done) << tap->message;
  ASSERT_EQ(s->tapped.size(), 1u);
  EXPECT_TRUE(s->map->isCoordinateVisible(s->tapped[0]));
  for (const SKAnnotation& a : s->map->annotations()) {
    EXPECT_GT(std::abs(s->map->pointForCoordinate(a.location()).x -
                       s->map->pointForCoordinate(s->tapped[0]).x) +
                  std::abs(s->map->pointForCoordinate(a.location()).y -
                           s->map->pointForCoordinate(s->tapped[0]).y),
              5)
        << "the tap met pin " << a.identifier();
  }
  EXPECT_EQ(dumpScreen().find("callout"), std::string::npos);
  // Pinched in to the closest zoom, a further pinch changes nothing and says so.
  s->map->setVisibleRegion({{23, -82}, 19});
  EXPECT_EQ(interpreter.performLine("zoom in")->message,
            "the map is already zoomed in as far as it goes (23.000000,-82.000000 zoom 19)");
}

TEST(MapDeviceTest, ASpinnerInTheBarIsTappedByTheWordTheScreenShows) {
  auto s = showMap();
  auto spinner = std::make_shared<UIActivityIndicatorView>();
  int taps = 0;
  auto recognizer = std::make_shared<UITapGestureRecognizer>();
  recognizer->addAction(
      [&](UIGestureRecognizer& r) { taps += r.state() == UIGestureRecognizerState::ended; });
  spinner->addGestureRecognizer(recognizer);
  spinner->startAnimating();
  s->screen->navigationItem().setRightBarButtonItems({std::make_shared<UIBarButtonItem>(spinner)});
  CommandInterpreter interpreter;
  const auto outcome = interpreter.performLine("tap spinner");
  EXPECT_EQ(outcome->status, CommandOutcome::Status::done) << outcome->message;
  EXPECT_EQ(taps, 1);
}

}  // namespace
