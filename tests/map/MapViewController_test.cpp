#include "map/MapViewController.h"

#include <gtest/gtest.h>

#include "card/LugarTableViewController.h"
#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "guide/Picture.h"
#include "map/MapViewWrapper.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/SKMapViewInput.h"
#include "platform/services/ServiceCallLog.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UserInput.h"
#include "storyboards/AppStoryboards.h"
#include "support/GuideFixture.h"
#include "support/PictureQueueHold.h"
#include "support/UIKitTesting.h"
#include "ui/Globals.h"

namespace {

using platform::SKCoordinateRegion;

class MapViewControllerTest : public test::GuideTest {
 protected:
  void SetUp() override {
    auto d = test::smallGuide();  // place 100 at (23.13, -82.38); 101 and 102 without
    auto seven = test::place(7, 10, "El Siete");
    seven.latitud = 23.1, seven.longitud = -82.4;
    d.restaurants.push_back(seven);
    d.restaurants_profiles = {{100, guide::makePng(8, 8, 0x336699)}};
    writeGuide(d);
  }
  void TearDown() override {
    window_.reset();
    test::GuideTest::TearDown();
  }

  // A map screen, shown as the root of a navigation controller in a window, its map set up and
  // the guide's pins placed (they are read off the main thread).
  std::shared_ptr<MapViewController> show(int64_t rid = -1) {
    auto screen = makeScreen(rid);
    nav_ = std::make_shared<platform::UINavigationController>(screen);
    window_ = testing_support::showInWindow(nav_);
    settle();
    sharedOperationQueue().waitUntilAllOperationsAreFinished();
    settle();
    return screen;
  }
  static std::shared_ptr<MapViewController> makeScreen(int64_t rid) {
    auto screen = std::make_shared<MapViewController>(Restaurants::shared());
    screen->navigationItem().setLeftBarButtonItem(std::make_shared<platform::UIBarButtonItem>(
        std::string(), platform::UIBarButtonItemStyle::plain));
    screen->rid = rid;
    return screen;
  }
  // A person's tap on the location button (or its spinner).
  static void tapLocationButton(MapViewController& screen) {
    platform::UserInput::tapBarButtonItem(screen,
                                          *screen.navigationItem().rightBarButtonItems()[1]);
    settle();
  }
  // Lets the map's moves and the screen's work end.
  static void settle() { platform::advance(2); }
  // The pins, read off the main thread, then placed in main-queue steps.
  static void finishPins() {
    while (MapViewWrapper::pinsComing()) {
      sharedOperationQueue().waitUntilAllOperationsAreFinished();
      platform::runUntilIdle();
    }
  }

  // What the location button looks like: "w", "x on white", "x" or "spinner".
  static std::string look(MapViewController& screen) {
    const auto& items = screen.navigationItem().rightBarButtonItems();
    if (items.size() != 2 || items[0] != screen.spacer) return "?";
    auto view = items[1]->customView();
    if (view == screen.locActivityIndicator) {
      return screen.locActivityIndicator->isAnimating() ? "spinner" : "stopped spinner";
    }
    auto button = std::dynamic_pointer_cast<platform::UIButton>(view);
    if (!button) return "?";
    const auto title = *button->currentAttributedTitle();
    std::string out = title.string();
    if (title.runs().front().attributes.foregroundColor == Globals::colourD95b43()) {
      out += " in the app colour";
    }
    if (button->backgroundColor() == Globals::colourWhiteMap()) out += " on white";
    return out;
  }

  std::shared_ptr<platform::UINavigationController> nav_;
  std::shared_ptr<platform::UIWindow> window_;
};

TEST_F(MapViewControllerTest, TheMapOfAllPlacesFirstOpensOnTheDefaultCentreAfterItsSpinner) {
  auto screen = makeScreen(-1);
  auto spinner = std::make_shared<platform::UIActivityIndicatorView>();
  screen->activityIndicator = spinner;
  screen->view()->addSubview(spinner);
  nav_ = std::make_shared<platform::UINavigationController>(screen);
  window_ = testing_support::showInWindow(nav_);
  // The view is built one main-queue turn later, behind the spinner, which shows over the map
  // until its pins are in.
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_FALSE(MapViewWrapper::hasSharedMapView());
  settle();
  finishPins();
  EXPECT_FALSE(spinner->isAnimating());
  EXPECT_EQ(screen->view()->subviews().back(), spinner);
  ASSERT_NE(screen->mapView, nullptr);
  EXPECT_EQ(screen->mapView->superview(), screen->view().get());
  EXPECT_EQ(screen->mapView->frame(), screen->view()->bounds());
  EXPECT_EQ(screen->mapView->visibleRegion(), (SKCoordinateRegion{{21.35, -79.37}, 5.1f}));
  EXPECT_FALSE(screen->mapView->calloutAnnotation());
  EXPECT_EQ(screen->navigationItem().leftBarButtonItem()->title(), "F");
  EXPECT_EQ(look(*screen), "w");
  EXPECT_EQ(screen->spacer->width(), -8);
  EXPECT_EQ(nav_->navigationBar().barTintColor(), Globals::colourD95b43());
  EXPECT_FALSE(nav_->navigationBar().isTranslucent());
}

TEST_F(MapViewControllerTest, TheMapOfOnePlaceOpensItsCalloutAndClosesWithItsLeftButton) {
  auto root = std::make_shared<platform::UIViewController>();
  nav_ = std::make_shared<platform::UINavigationController>(root);
  window_ = testing_support::showInWindow(nav_);
  auto screen = makeScreen(100);
  testsupport::PictureQueueHold hold;  // the place's picture waits until the test lets it go
  nav_->pushViewController(screen, false);
  settle();
  EXPECT_EQ(screen->mapView->visibleRegion(), (SKCoordinateRegion{{23.13, -82.38}, 16}));
  EXPECT_EQ(screen->selectedPinId, 100);
  auto& callout = screen->mapView->calloutView();
  EXPECT_EQ(screen->mapView->calloutAnnotation()->identifier(), 1100);
  EXPECT_EQ(callout.titleLabel().attributedText()->toString(),
            "\"Casa Pepe\" {font: OpenSans-Extrabold 13; color: rgb(0.576471 0.529412 0.447059 1); "
            "paragraph: lineHeightMultiple=0.9}");
  EXPECT_EQ(callout.subtitleLabel().attributedText()->string(), "Calle 100");
  // The place's picture is decoded off the main thread, and shows when it is ready.
  EXPECT_EQ(callout.leftButton().imageForState(platform::UIControlState::normal), nullptr);
  hold.release();
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
  EXPECT_NE(callout.leftButton().imageForState(platform::UIControlState::normal), nullptr);
  auto left = screen->navigationItem().leftBarButtonItem();
  EXPECT_EQ(left->title(), "P   ");
  platform::UserInput::tapBarButtonItem(*screen, *left);
  settle();
  EXPECT_EQ(nav_->topViewController(), root);
}

// The callout belongs to the shared map view: a picture that one screen asked for and that
// arrives after another screen has filled the callout is dropped.
TEST_F(MapViewControllerTest, APictureOnItsWayNeverLandsInAnotherScreensCallout) {
  auto all = show();
  testsupport::PictureQueueHold first;
  platform::SKMapViewInput::tapAnnotation(*all->mapView, 1100);  // Casa Pepe, with a picture
  testsupport::PictureQueueHold second;
  auto seven = makeScreen(7);  // El Siete has none; its load waits behind both holds
  nav_->pushViewController(seven, false);
  settle();
  auto& callout = seven->mapView->calloutView();
  EXPECT_EQ(callout.titleLabel().text(), "El Siete");
  // Casa Pepe's picture is made and reaches the main queue before El Siete's load runs.
  first.release();
  ASSERT_TRUE(second.waitUntilHeld());
  platform::runUntilIdle();
  EXPECT_EQ(callout.titleLabel().text(), "El Siete");
  EXPECT_FALSE(callout.leftButton().imageForState(platform::UIControlState::normal));
  second.release();
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
  EXPECT_FALSE(callout.leftButton().imageForState(platform::UIControlState::normal));
}

TEST_F(MapViewControllerTest, APlaceWithoutCoordinatesOrPictureShowsWhatItHas) {
  auto none = show(101);  // no coordinates: the default centre at zoom 16, no callout
  EXPECT_EQ(none->mapView->visibleRegion(), (SKCoordinateRegion{{21.35, -79.37}, 16}));
  EXPECT_FALSE(none->mapView->calloutAnnotation());
  // Place 7 has no picture: its callout's left button is empty.
  none->selectAnnotation(MapViewWrapper::annotations().at(7));
  auto& callout = none->mapView->calloutView();
  EXPECT_EQ(callout.leftButton().imageForState(platform::UIControlState::normal), nullptr);
  EXPECT_EQ(callout.titleLabel().text(), "El Siete");
}

TEST_F(MapViewControllerTest, TheMapOfAllPlacesReopensWhereThePersonLeftIt) {
  auto screen = show();
  const SKCoordinateRegion panned{{23.0, -82.0}, 9};
  platform::SKMapViewInput::moveTo(*screen->mapView, panned);
  EXPECT_EQ(screen->lastRegion, panned);
  // Another screen takes the map away; back on this one the panned region returns.
  auto other = makeScreen(100);
  nav_->pushViewController(other, false);
  settle();
  EXPECT_EQ(other->mapView->superview(), other->view().get());
  nav_->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(screen->mapView->superview(), screen->view().get());
  EXPECT_EQ(screen->mapView->visibleRegion(), panned);
}

TEST_F(MapViewControllerTest, ATapOnTheMapClearsTheSelection) {
  auto screen = show();
  platform::SKMapViewInput::tapAnnotation(*screen->mapView, 1007);
  EXPECT_EQ(screen->selectedPinId, 7);
  EXPECT_EQ(screen->mapView->calloutAnnotation()->identifier(), 1007);
  platform::SKMapViewInput::tapAt(*screen->mapView, {22.0, -80.0});
  EXPECT_EQ(screen->selectedPinId, std::nullopt);
  EXPECT_FALSE(screen->mapView->calloutAnnotation());
  screen->calloutViewDidTapRightButton(screen->mapView->calloutView());
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(MapViewControllerTest, TheCalloutOpensTheCardOfItsPlace) {
  registerLugarStoryboard();
  auto screen = show();
  platform::SKMapViewInput::tapAnnotation(*screen->mapView, 1007);
  screen->calloutViewDidTapRightButton(screen->mapView->calloutView());
  settle();
  auto card = std::dynamic_pointer_cast<LugarTableViewController>(nav_->topViewController());
  ASSERT_TRUE(card);
  ASSERT_TRUE(card->restInfo);
  EXPECT_EQ(card->restInfo->id, 7);
  EXPECT_EQ(card->restInfo->name, "El Siete");
}

TEST_F(MapViewControllerTest, APinWhosePlaceIsGoneOpensNoCard) {
  auto screen = show();
  platform::SKMapViewInput::tapAnnotation(*screen->mapView, 1007);
  // The guide is replaced by one without place 7; its pin is still on the map until the
  // reload's notification is delivered.
  auto d = test::smallGuide();
  writeGuideDated(d, "20170401");
  Restaurants::shared()->reload();
  screen->calloutViewDidTapRightButton(screen->mapView->calloutView());
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  EXPECT_FALSE(screen->mapView->calloutAnnotation());
  // A callout of a pin without place data shows nothing of an earlier place.
  screen->selectAnnotation(*screen->mapView->annotationWithID(1007));
  EXPECT_EQ(screen->mapView->calloutView().titleLabel().text(), "");
  EXPECT_EQ(
      screen->mapView->calloutView().leftButton().imageForState(platform::UIControlState::normal),
      nullptr);
  platform::runUntilIdle();  // the notification, then the new pins: the stale pin goes
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
  EXPECT_EQ(screen->mapView->annotationWithID(1007), nullptr);
}

TEST_F(MapViewControllerTest, ACalloutOpenAcrossAReloadShowsTheReloadedPlace) {
  auto screen = show();
  platform::SKMapViewInput::tapAnnotation(*screen->mapView, 1007);
  auto& callout = screen->mapView->calloutView();
  ASSERT_EQ(callout.titleLabel().text(), "El Siete");
  ASSERT_EQ(callout.subtitleLabel().text(), "Calle 7");
  ASSERT_EQ(callout.leftButton().imageForState(platform::UIControlState::normal), nullptr);
  // The guide is replaced by one where place 7 has a new name, address and picture.
  auto d = test::smallGuide();
  auto seven = test::place(7, 10, "El Ocho");
  seven.latitud = 23.1, seven.longitud = -82.4;
  seven.address = "Calle Nueva 8";
  d.restaurants.push_back(seven);
  d.restaurants_profiles = {{7, guide::makePng(8, 8, 0x996633)}};
  writeGuideDated(d, "20170401");
  Restaurants::shared()->reload();
  platform::runUntilIdle();
  sharedOperationQueue().waitUntilAllOperationsAreFinished();
  platform::runUntilIdle();
  ASSERT_TRUE(screen->mapView->calloutAnnotation());
  EXPECT_EQ(callout.titleLabel().text(), "El Ocho");
  EXPECT_EQ(callout.subtitleLabel().text(), "Calle Nueva 8");
  EXPECT_NE(callout.leftButton().imageForState(platform::UIControlState::normal), nullptr);
}

// --- The location button.

TEST_F(MapViewControllerTest, AKnownPositionCentresAtOnceWithoutThePositioner) {
  platform::CLLocationManager::setDeviceLocation(platform::CLLocation::at(23.1, -82.4));
  auto screen = show();
  platform::clearServiceCalls();
  tapLocationButton(*screen);
  EXPECT_EQ(MapViewWrapper::locationState(), LocationState::onAndCentered);
  EXPECT_EQ(screen->mapView->visibleRegion(), (SKCoordinateRegion{{23.1, -82.4}, 15}));
  EXPECT_TRUE(screen->mapView->settings().showCurrentPosition);
  EXPECT_EQ(look(*screen), "x in the app colour on white");
  EXPECT_TRUE(platform::serviceCalls().empty());
  // A second tap turns it off.
  tapLocationButton(*screen);
  EXPECT_EQ(look(*screen), "w");
  EXPECT_FALSE(screen->mapView->settings().showCurrentPosition);
  EXPECT_EQ(platform::serviceCalls(),
            (std::vector<std::string>{"SKPositionerService.cancelLocationUpdate"}));
}

TEST_F(MapViewControllerTest, WithoutAPositionTheSpinnerWaitsForOneThatIsNotZeroZero) {
  auto screen = show();
  auto& positioner = platform::SKPositionerService::sharedInstance();
  tapLocationButton(*screen);
  EXPECT_EQ(look(*screen), "spinner");
  EXPECT_TRUE(positioner.isUpdatingLocation());
  positioner.reportLocation(platform::CLLocation::at(0, 0));
  settle();
  EXPECT_EQ(look(*screen), "spinner");
  positioner.reportLocation(platform::CLLocation::at(23.1, -82.4));
  settle();
  EXPECT_EQ(look(*screen), "x in the app colour on white");
  EXPECT_EQ(screen->mapView->visibleRegion(), (SKCoordinateRegion{{23.1, -82.4}, 15}));
  // Later positions change nothing: the map does not follow.
  positioner.reportLocation(platform::CLLocation::at(22.0, -80.0));
  settle();
  EXPECT_EQ(screen->mapView->visibleRegion(), (SKCoordinateRegion{{23.1, -82.4}, 15}));
}

TEST_F(MapViewControllerTest, ATapOnTheSpinnerCancelsTheWait) {
  auto screen = show();
  tapLocationButton(*screen);
  tapLocationButton(*screen);
  EXPECT_EQ(look(*screen), "w");
  EXPECT_EQ(MapViewWrapper::locationState(), LocationState::off);
  EXPECT_FALSE(platform::SKPositionerService::sharedInstance().isUpdatingLocation());
}

TEST_F(MapViewControllerTest, MovingTheMapOrOpeningACalloutLeavesThePositionUncentred) {
  platform::CLLocationManager::setDeviceLocation(platform::CLLocation::at(23.1, -82.4));
  auto screen = show();
  tapLocationButton(*screen);
  platform::SKMapViewInput::moveTo(*screen->mapView, {{22.0, -80.0}, 12});
  EXPECT_EQ(look(*screen), "x");
  EXPECT_EQ(MapViewWrapper::locationState(), LocationState::onButNotCentered);
  // A tap centres on the position again, keeping the zoom.
  tapLocationButton(*screen);
  EXPECT_EQ(look(*screen), "x in the app colour on white");
  EXPECT_EQ(screen->mapView->visibleRegion(), (SKCoordinateRegion{{23.1, -82.4}, 12}));
  // A callout opening does the same as a move.
  platform::SKMapViewInput::tapAnnotation(*screen->mapView, 1007);
  EXPECT_EQ(MapViewWrapper::locationState(), LocationState::onButNotCentered);
  EXPECT_EQ(look(*screen), "x");
}

TEST_F(MapViewControllerTest, ASecondMapScreenShowsTheProcesssStateWithoutAnimation) {
  platform::CLLocationManager::setDeviceLocation(platform::CLLocation::at(23.1, -82.4));
  auto screen = show();
  tapLocationButton(*screen);
  auto other = makeScreen(7);
  nav_->pushViewController(other, false);
  settle();
  // The place's callout opened on the second screen, which turned the state.
  EXPECT_EQ(look(*other), "x");
  EXPECT_EQ(MapViewWrapper::locationState(), LocationState::onButNotCentered);
}

TEST_F(MapViewControllerTest, APositionReachesTheWaitingMapAfterAPlacesMapClosed) {
  auto screen = show();
  auto& positioner = platform::SKPositionerService::sharedInstance();
  tapLocationButton(*screen);
  ASSERT_EQ(look(*screen), "spinner");
  // While it waits, the map of one place opens (from a card) and closes again.
  {
    auto other = makeScreen(7);
    nav_->pushViewController(other, false);
    settle();
    nav_->popViewControllerAnimated(false);
    settle();
  }
  // The position comes while another screen (a card) covers the map of all places.
  nav_->pushViewController(std::make_shared<platform::UIViewController>(), false);
  settle();
  positioner.reportLocation(platform::CLLocation::at(23.1, -82.4));
  settle();
  EXPECT_EQ(MapViewWrapper::locationState(), LocationState::onAndCentered);
  nav_->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(look(*screen), "x in the app colour on white");
  EXPECT_EQ(screen->mapView->visibleRegion(), (SKCoordinateRegion{{23.1, -82.4}, 15}));
}
}  // namespace
