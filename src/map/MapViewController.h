// The map screen: the shared map view (MapViewWrapper.h) showing every place, or centred on one
// place with its callout open; a chosen pin's callout shows the place's picture, name and
// address, and its right button opens the place's card. The right of the navigation bar holds
// the location button (MapViewControllerLocation.cpp, decisions in LocationState.h); the kit's
// positions reach the map screen loaded last that still exists (PositionRelay.h).
//
// Openers: the side menu keeps one screen for the map of all places (`rid` −1); the place card
// makes a new one for its place (`rid` = the place, through PlaceScreen). Each time a screen
// comes on screen it takes the shared map view into its own view, becomes the delegate of the
// map and of its callout, shows its region (the last one the map reported to it, else the
// place's pin at zoom 16, else the default centre at zoom 5.1 for all places or 16 for a place
// without coordinates) and shows the location button of the process-wide state. The first
// screen of the process shows its spinner while the view is built, one main-queue turn later.
// The callout's picture is read and decoded off the main thread (GuidePictures.h) and shows
// when ready, unless the callout (the shared map view's, so perhaps by another screen) has been
// filled again since. A callout open when the guide reloads takes its picture and texts from the
// reloaded guide; one whose place is gone (a pin left from an older guide) shows no texts, and
// its right button closes it without opening a card.
// Ownership: the screen owns its looks of the location button, its spinner, its location
// manager (never started) and its style sheet; it borrows the shared map view (the holder owns
// it); outlets are weak. The kit holds the screen as its delegates weakly.
// Thread contract: main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "card/PlaceScreen.h"
#include "map/LocationState.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/services/CLLocationManager.h"
#include "platform/services/SKMapView.h"
#include "platform/services/SKPositionerService.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"
#include "text/RichString.h"
#include "ui/GuidePictures.h"

class Restaurants;

class MapViewController : public platform::UIViewController,
                          public PlaceScreen,
                          public platform::SKMapViewDelegate,
                          public platform::SKCalloutViewDelegate,
                          public platform::SKPositionerServiceDelegate {
 public:
  static constexpr double kDefaultLatitude = 21.35;
  static constexpr double kDefaultLongitude = -79.37;
  static constexpr float kAllPlacesZoom = 5.1f;
  static constexpr float kOnePlaceZoom = 16;
  static constexpr platform::CGPoint kCalloutOffset{0, 35};
  static constexpr platform::CGFloat kSpacerWidth = -8;

  MapViewController();
  // Shares another database object (tests).
  explicit MapViewController(std::shared_ptr<Restaurants> restaurants);
  ~MapViewController() override;

  // --- Outlets (storyboard).
  std::weak_ptr<platform::UIActivityIndicatorView> activityIndicator;
  std::weak_ptr<platform::UILabel> titleLabel;

  // --- Input: set by the opener before the screen comes on screen.
  int64_t rid = -1;
  // The place card's map of its place.
  void setPlaceId(int64_t placeId) override { rid = placeId; }
  // The map of all places (no single place chosen).
  bool globalMap() const { return rid == -1; }

  // --- Fields.
  const std::shared_ptr<const RichString> R;
  std::shared_ptr<platform::SKMapView> mapView;
  std::optional<platform::SKCoordinateRegion> lastRegion;
  std::shared_ptr<platform::UIButton> locOffButton;
  std::shared_ptr<platform::UIButton> locOnAndCenteredButton;
  std::shared_ptr<platform::UIButton> locOnNotCenteredButton;
  // The kit's positioner (nothing: none, starting and cancelling are skipped).
  platform::SKPositionerService* positionerService;
  std::shared_ptr<platform::UIActivityIndicatorView> locActivityIndicator;
  std::shared_ptr<platform::UIBarButtonItem> spacer;
  platform::CLLocationManager locationManager;
  std::optional<int64_t> selectedPinId;

  const std::shared_ptr<Restaurants>& restaurants() const { return restaurants_; }

  // --- Life cycle and actions.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void localize();
  void loadMapAsync();
  void setupMap();
  void adjustRegion();
  void selectAnnotation(const platform::SKAnnotation& annotation);
  void showMenu();
  void close();

  // --- Kit callbacks.
  void mapViewDidSelectAnnotation(platform::SKMapView& mapView,
                                  const platform::SKAnnotation& annotation) override;
  void mapViewDidTapAtCoordinate(platform::SKMapView& mapView,
                                 platform::CLLocationCoordinate2D coordinate) override;
  void mapViewDidChangeToRegion(platform::SKMapView& mapView,
                                platform::SKCoordinateRegion region) override;
  void calloutViewDidTapRightButton(platform::SKCalloutView& calloutView) override;

  // --- The location button (MapViewControllerLocation.cpp).
  void setupLocationButton();
  void updateLocationButton(bool animated);
  void locationButtonTouched();
  void turnOffLocation();
  void centerAndZoomTo(const platform::CLLocation& location);
  void positionerServiceUpdatedCurrentLocation(platform::SKPositionerService& positioner,
                                               const platform::CLLocation& location) override;
  void mapViewDidStartRegionChangeFromRegion(platform::SKMapView& mapView,
                                             platform::SKCoordinateRegion region) override;

 private:
  // Fills the callout with the place's picture, name and address (empty without them).
  void fillCallout(int64_t place);
  // The guide reloaded: the callout this screen opened shows the reloaded place.
  void refreshCallout();
  // Takes the location state and carries out the effects of a transition.
  void apply(const LocationTransition& transition);
  // This screen as the kit's delegates see it.
  template <typename Delegate>
  std::shared_ptr<Delegate> as() {
    return std::dynamic_pointer_cast<Delegate>(sharedFromThis());
  }

  const std::shared_ptr<Restaurants> restaurants_;
  GuidePictures pictures_;
  platform::ObserverToken languageObserver_;
  platform::ObserverToken reloadObserver_;
};
