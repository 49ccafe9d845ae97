/*
 * Drives the map screen over the one map view that all map screens share. viewDidLoad wires the
 * position relay, the left bar button and two observers. Each appearance either attaches the
 * shared view at once or, when none exists yet, attaches it on a later main-queue turn with a
 * spinner shown until the pins are placed. Selecting a pin fills the shared callout from
 * restaurants_, and its right button opens that place's card. The selected place and the last
 * visible region are kept between appearances.
 */
#include "map/MapViewController.h"

#include "app/AppDelegate.h"
#include "browse/CardScreens.h"
#include "core/MainThreadObserver.h"
#include "core/NotificationNames.h"
#include "database/Restaurants.h"
#include "map/MapViewWrapper.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UINavigationController.h"
#include "text/MarkupEscaping.h"
#include "text/StringParser.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"
#include "ui/OpaqueNavigationBar.h"

using platform::CGRect;
using platform::SKAnnotation;
using platform::SKCoordinateRegion;
using platform::SKMapView;
using platform::UIControlState;

namespace {

std::shared_ptr<const RichString> styleSheet() {
  // Built once and shared by every instance: t styles callout titles and s their subtitles.
  static const auto sheet = RichString::make({
      "i { font-name: Zarbuto-Icons; font-size: 25; color: rgba(0,0,0,128); }",
      "j { font-name: Zarbuto-Icons; font-size: 20; color: white; }",
      "t { font-name: OpenSans-Extrabold; font-size: 13; color: rgb(147, 135, 114); "
      "line-height: 0.9; }",
      "s { font-name: OpenSans; font-size: 11; color: rgb(147, 135, 114); line-height: 0.8; }",
  });
  return sheet;
}

}  // namespace

MapViewController::MapViewController() : MapViewController(Restaurants::shared()) {}

// The default constructor passes the shared restaurants source; every read of place data here goes
// through restaurants_.
MapViewController::MapViewController(std::shared_ptr<Restaurants> restaurants)
    : R(styleSheet()),
      locOffButton(std::make_shared<platform::UIButton>()),
      locOnAndCenteredButton(std::make_shared<platform::UIButton>()),
      locOnNotCenteredButton(std::make_shared<platform::UIButton>()),
      positionerService(&platform::SKPositionerService::sharedInstance()),
      locActivityIndicator(std::make_shared<platform::UIActivityIndicatorView>()),
      spacer(
          std::make_shared<platform::UIBarButtonItem>(platform::UIBarButtonSystemItem::fixedSpace)),
      restaurants_(std::move(restaurants)) {}

MapViewController::~MapViewController() = default;

void MapViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  // Positions reach this screen through the relay, as long as it is the last map screen
  // loaded that still exists.
  MapViewWrapper::positionRelay()->join(as<platform::SKPositionerServiceDelegate>());
  if (positionerService) positionerService->setDelegate(MapViewWrapper::positionRelay());
  if (auto item = navigationItem().leftBarButtonItem()) {
    // The global map's left button opens the side menu; any other map closes by popping itself off
    // the navigation stack.
    if (globalMap()) {
      item->setTitle(std::string(IconFont::glyph11));
      item->setTarget(this, &MapViewController::showMenu);
    } else {
      item->setTitle(std::string(IconFont::glyph18) + "   ");
      item->setTarget(this, &MapViewController::close);
    }
    platform::NSAttributes attributes;
    attributes.font = Globals::iconFont();
    item->setTitleTextAttributes(attributes, UIControlState::normal);
  }
  setupLocationButton();
  // Both observers deliver on the main thread: a language change relabels the title, and a guide
  // reload refills the open callout.
  languageObserver_ = observeOnMain(platform::Localization::kLanguageChangeNotification, *this,
                                    &MapViewController::localize);
  reloadObserver_ = observeOnMain(NotificationNames::restaurantsDidReload, *this,
                                  &MapViewController::refreshCallout);
  localize();
}

void MapViewController::localize() {
  if (auto label = titleLabel.lock()) {
    label->setText(platform::Localization::shared().localized("map_title"));
  }
}

void MapViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  // Without a shared map view yet, setup runs on a later main-queue turn behind the spinner;
  // otherwise the view attaches at once.
  if (!MapViewWrapper::hasSharedMapView()) {
    loadMapAsync();
  } else {
    setupMap();
  }
  showOpaqueNavigationBar(*this);
}

void MapViewController::loadMapAsync() {
  if (auto spinner = activityIndicator.lock()) spinner->startAnimating();
  // The block holds only a weak reference, so a screen closed before the queue runs the block is
  // neither kept alive nor set up.
  std::weak_ptr<platform::UIViewController> weak = sharedFromThis();
  platform::mainQueue().async([weak] {
    auto screen = std::static_pointer_cast<MapViewController>(weak.lock());
    if (!screen) return;
    screen->setupMap();
    // The pins come off the main thread: the spinner shows over the map until they are in.
    auto spinner = screen->activityIndicator.lock();
    if (!spinner) return;
    // setupMap added the map above the spinner, so the spinner is raised back to the front.
    if (auto* root = spinner->superview()) root->bringSubviewToFront(spinner.get());
    std::weak_ptr<platform::UIActivityIndicatorView> weakSpinner = spinner;
    MapViewWrapper::whenPinsPlaced([weakSpinner] {
      if (auto shown = weakSpinner.lock()) shown->stopAnimating();
    });
  });
}

void MapViewController::setupMap() {
  mapView = MapViewWrapper::sharedMapView();
  // Taking over the shared view's map and callout delegates makes this screen the one answering
  // their events until another screen sets them up again.
  mapView->setFrame(view()->bounds());
  view()->addSubview(mapView);
  mapView->setDelegate(as<platform::SKMapViewDelegate>());
  mapView->calloutView().setDelegate(as<platform::SKCalloutViewDelegate>());
  adjustRegion();
  updateLocationButton(false);
}

void MapViewController::adjustRegion() {
  // A region this screen has already seen wins over the pin or the default centre, so reappearing
  // keeps the map where the user left it.
  if (lastRegion) {
    mapView->setVisibleRegion(*lastRegion);
    return;
  }
  // The global map centres on the defaults at kAllPlacesZoom; a single-place map centres on its
  // pin at kOnePlaceZoom and opens its callout, or on the defaults when there is no pin.
  const std::optional<SKAnnotation> pin = globalMap() ? std::nullopt : MapViewWrapper::pinOf(rid);
  const platform::CLLocationCoordinate2D centre =
      pin ? pin->location() : platform::CLLocationCoordinate2D{kDefaultLatitude, kDefaultLongitude};
  mapView->setVisibleRegion({centre, globalMap() ? kAllPlacesZoom : kOnePlaceZoom});
  if (pin) selectAnnotation(*pin);
}

void MapViewController::selectAnnotation(const SKAnnotation& annotation) {
  if (mapView) mapViewDidSelectAnnotation(*mapView, annotation);
}

void MapViewController::fillCallout(int64_t place) {
  auto& callout = mapView->calloutView();
  const std::optional<Brief> brief = restaurants_->brief(place);
  // A place the guide no longer has gives an empty brief: the callout shows nothing of it.
  const std::string name = brief ? brief->name : "", address = brief ? brief->address : "";
  // Clearing first keeps the previous place's picture from showing under the new name while the
  // new picture loads.
  callout.leftButton().setImage(nullptr, UIControlState::normal);
  // A picture on its way is another place's, perhaps asked for by another map screen: the
  // callout is the shared map view's.
  auto button = std::static_pointer_cast<platform::UIButton>(callout.leftButton().sharedFromThis());
  GuidePictures::cancel(button);
  if (brief) {
    std::weak_ptr<platform::UIButton> weakButton = button;
    pictures_.load(
        button, GuidePictures::decoding([restaurants = restaurants_, place] {
          return restaurants->profileImage(place);
        }),
        [weakButton](GuidePictures::Picture picture) {
          if (auto shown = weakButton.lock()) shown->setImage(picture, UIControlState::normal);
        },
        GuidePictures::inWindow(button));
  }
  // The texts go into CDATA, escaped for it, so markup characters in names and addresses render
  // literally rather than as tags.
  callout.titleLabel().setAttributedText(
      StringParser::render("<body><t><![CDATA[" + escapeForCData(name) + "]]></t></body>", R));
  callout.subtitleLabel().setAttributedText(
      StringParser::render("<body><s><![CDATA[" + escapeForCData(address) + "]]></s></body>", R));
}

void MapViewController::refreshCallout() {
  // Only a screen with a shown callout and a selected place refills the callout after a reload.
  if (!mapView || !selectedPinId || !mapView->calloutAnnotation()) return;
  if (mapView->calloutView().delegate().get() != this) return;  // another screen's callout
  fillCallout(*selectedPinId);
}

void MapViewController::mapViewDidSelectAnnotation(SKMapView& map, const SKAnnotation& annotation) {
  // The pin's identifier maps back to a place id, which is kept so the right button and reloads
  // know which place the callout shows.
  const int64_t place = MapViewWrapper::placeOfPin(annotation.identifier());
  selectedPinId = place;
  if (mapView) fillCallout(place);
  map.showCalloutForAnnotation(annotation, kCalloutOffset, true);
  // Opening a callout counts as moving away: onAndCentered becomes onButNotCentered, and other
  // states stay as they are.
  apply(LocationTransitions::mapMovedAway(MapViewWrapper::locationState()));
}

void MapViewController::mapViewDidTapAtCoordinate(SKMapView& map,
                                                  platform::CLLocationCoordinate2D) {
  // Clearing the selection makes a later reload or right-button tap do nothing.
  selectedPinId.reset();
  map.hideCallout();
}

void MapViewController::mapViewDidChangeToRegion(SKMapView&, SKCoordinateRegion region) {
  // Every region change is remembered, so adjustRegion restores it at the next appearance.
  lastRegion = region;
}

void MapViewController::calloutViewDidTapRightButton(platform::SKCalloutView&) {
  if (!selectedPinId) return;
  auto info = restaurants_->info(*selectedPinId);
  if (!info) {
    // The place is gone from the guide: no card without its data.
    if (mapView) mapView->hideCallout();
    return;
  }
  auto card = makePlaceCard(std::move(info));
  if (!card) return;
  if (auto* nav = navigationController()) nav->pushViewController(card, true);
}

void MapViewController::showMenu() {
  if (auto delegate = appDelegate()) delegate->showSideMenu(true);
}

void MapViewController::close() {
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}
