// The map screen's location button: its looks, and the events that move the process-wide
// location state (decided by LocationTransitions, carried out here).
#include "map/MapViewController.h"
#include "map/MapViewWrapper.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "text/StringParser.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"

using platform::NSAttributedString;
using platform::NSMutableAttributedString;
using platform::UIControlState;

namespace {

// The text with its first character's attributes, the foreground colour replaced, over all of
// it.
NSAttributedString recoloured(const NSAttributedString& text, const platform::UIColor& colour) {
  NSMutableAttributedString copy(text);
  // An empty text has no first character to take attributes from, so it is returned unchanged.
  if (copy.length() == 0) return copy;
  platform::NSAttributes attributes = copy.attributesAtIndex(0);
  attributes.foregroundColor = colour;
  // setAttributes replaces rather than merges: every character ends up with the first character's
  // attributes and the new colour, and any other runs are lost.
  copy.setAttributes(attributes, platform::NSMakeRange(0, copy.length()));
  return copy;
}

}  // namespace

void MapViewController::setupLocationButton() {
  auto glyph = [this](const char* letter) {
    // Each look is one icon-font character, rendered through the screen's style sheet R.
    return StringParser::render(std::string("<body><j>") + letter + "</j></body>", R);
  };
  locOffButton->setAttributedTitle(glyph(IconFont::glyph35), UIControlState::normal);
  // Only the off button is sized from its glyph; its frame is copied to the other two buttons and
  // the spinner, so all four looks take the same room in the bar.
  locOffButton->sizeToFit();
  const NSAttributedString centred = recoloured(glyph(IconFont::glyph36), Globals::colourD95b43());
  locOnAndCenteredButton->setAttributedTitle(centred, UIControlState::normal);
  locOnAndCenteredButton->setBackgroundColor(Globals::colourWhiteMap());
  locOnAndCenteredButton->layer().setCornerRadius(3);
  locOnAndCenteredButton->setClipsToBounds(true);
  // The not-centred look is the centred glyph turned white, without the centred look's background
  // and rounded corners.
  locOnNotCenteredButton->setAttributedTitle(recoloured(centred, Globals::colourWhite()),
                                             UIControlState::normal);
  const platform::CGRect frame = locOffButton->frame();
  locOnAndCenteredButton->setFrame(frame);
  locOnNotCenteredButton->setFrame(frame);
  locActivityIndicator->setFrame(frame);
  spacer->setWidth(kSpacerWidth);
  // All three looks call one handler; what a tap does comes from the current state, not from which
  // button was hit.
  for (auto* button : {&locOffButton, &locOnAndCenteredButton, &locOnNotCenteredButton}) {
    (*button)->addTarget(this, &MapViewController::locationButtonTouched,
                         platform::UIControlEvents::touchUpInside);
  }
  // The spinner is no control, so a tap recogniser lets a tap while waiting reach the same
  // handler.
  locActivityIndicator->addGestureRecognizer(std::make_shared<platform::UITapGestureRecognizer>(
      this, &MapViewController::locationButtonTouched));
}

void MapViewController::updateLocationButton(bool animated) {
  // Stopped before the switch, so the spinner only turns in the waiting state.
  locActivityIndicator->stopAnimating();
  std::shared_ptr<platform::UIView> shown;
  switch (MapViewWrapper::locationState()) {
    case LocationState::waiting:
      locActivityIndicator->startAnimating();
      shown = locActivityIndicator;
      break;
    case LocationState::onAndCentered:
      shown = locOnAndCenteredButton;
      break;
    case LocationState::onButNotCentered:
      shown = locOnNotCenteredButton;
      break;
    case LocationState::off:
      shown = locOffButton;
      break;
  }
  // A new bar item wraps the chosen view on each call; the spacer of kSpacerWidth sits before it.
  navigationItem().setRightBarButtonItems(
      {spacer, std::make_shared<platform::UIBarButtonItem>(shown)}, animated);
}

void MapViewController::locationButtonTouched() {
  // The tap decision is given the location manager's last known location, which may be none.
  apply(LocationTransitions::tap(MapViewWrapper::locationState(), locationManager.location()));
}

void MapViewController::turnOffLocation() {
  // Turning off reuses the tap decision from the centred state with no position, taking its
  // effects.
  apply(LocationTransitions::tap(LocationState::onAndCentered, std::nullopt));
}

void MapViewController::centerAndZoomTo(const platform::CLLocation& location) {
  // A tap from off with a known location yields the effects that centre the map there.
  LocationTransition centre = LocationTransitions::tap(LocationState::off, location);
  centre.effects.refreshButton = false;  // the caller refreshes the button
  apply(centre);
}

void MapViewController::positionerServiceUpdatedCurrentLocation(
    platform::SKPositionerService&, const platform::CLLocation& location) {
  apply(LocationTransitions::positionReported(MapViewWrapper::locationState(), location));
}

void MapViewController::mapViewDidStartRegionChangeFromRegion(platform::SKMapView&,
                                                              platform::SKCoordinateRegion) {
  apply(LocationTransitions::mapMovedAway(MapViewWrapper::locationState()));
}

void MapViewController::apply(const LocationTransition& transition) {
  // The state is stored first, so updateLocationButton at the end reads the new one.
  MapViewWrapper::setLocationState(transition.next);
  const LocationEffects& e = transition.effects;
  // Without a positioner the start and cancel effects are skipped, and the state still changes.
  if (e.startUpdates && positionerService) positionerService->startLocationUpdate();
  if (e.cancelUpdates && positionerService) positionerService->cancelLocationUpdate();
  // A screen whose map view is not set up yet changes the state alone.
  if (mapView) {
    // Set only when the transition gives a value; an empty optional leaves the setting as it is.
    if (e.showCurrentPosition) mapView->settings().showCurrentPosition = *e.showCurrentPosition;
    if (e.centreAt) {
      mapView->setVisibleRegion({*e.centreAt, LocationTransitions::kCentreZoom});
      // Also when the screen is not the map's delegate (a position that came while another
      // screen was on top): it reopens there.
      lastRegion = mapView->visibleRegion();
    }
    if (e.centreOnCurrentPosition) mapView->centerOnCurrentPosition();
  }
  // Animated, as this runs on a user tap or a kit event while the screen is shown.
  if (e.refreshButton) updateLocationButton(true);
}
