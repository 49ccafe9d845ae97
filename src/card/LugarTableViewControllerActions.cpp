// What the place card does when the user acts on it: row taps, the screens it opens and what it
// hands them, the header's gestures, going back, sharing and the campaign row's action.
#include "app/ShellServices.h"
#include "browse/OfertasTableViewController.h"
#include "card/LugarTableViewController.h"
#include "card/LugarTexts.h"
#include "card/MenuTableViewController.h"
#include "card/MoreInfoTableViewController.h"
#include "card/PicturesNavController.h"
#include "card/PlaceScreen.h"
#include "card/RestaurantPicturesProvider.h"
#include "card/SaveToMyPlacesViewController.h"
#include "database/Restaurants.h"
#include "platform/uikit/UIActivityViewController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "ui/DimmingTransitioningDelegate.h"
#include "ui/LinkActions.h"

using platform::CGRect;
using platform::UIModalPresentationStyle;
using T = LugaresCellType;

// Maps the tapped row's kind to the screen it opens. Rows outside the list, and kinds with no
// action such as prices or notes, only lose their highlight. The address row opens the map only
// when the place has a location, the same test shouldPerformSegueWithIdentifier makes for segues
// the storyboard starts.
void LugarTableViewController::didSelectRowAtIndexPath(platform::UITableView& table,
                                                       const platform::NSIndexPath& indexPath) {
  // The bounds check keeps a row index that no longer matches `cells` from reading past the list.
  if (indexPath.row >= 0 && size_t(indexPath.row) < cells.size()) {
    switch (cells[size_t(indexPath.row)]) {
      case T::address:
        if (restInfo && restInfo->location) performSegueWithIdentifier(kShowMap, sharedFromThis());
        break;
      case T::gallery:
        performSegueWithIdentifier(kShowPictures, sharedFromThis());
        break;
      case T::offers:
        performSegueWithIdentifier(kShowOffers, sharedFromThis());
        break;
      case T::menu:
        performSegueWithIdentifier(kShowMenu, sharedFromThis());
        break;
      case T::moreInfo:
        performSegueWithIdentifier(kShowMoreInfo, sharedFromThis());
        break;
      case T::advertising:
        campaignAction();
        break;
      default:
        break;
    }
  }
  // Deselection runs for every tap, including ignored ones, so no row stays highlighted.
  table.deselectRowAtIndexPath(indexPath, true);
}

// Does nothing without a campaign. The analytics event is sent only when a default tracker exists,
// and before the link is followed.
void LugarTableViewController::campaignAction() {
  if (!ad) return;
  ShellServices& services = shellServices();
  if (services.hasDefaultTracker())
    services.sendAnalyticsEvent({"ADV Campaigns", "Action", "Profile", ad->image_id});
  handleLinkAction(*ad, this);
}

// Vetoes the map when there is no location and the phone sheet when there is no phone. Any other
// identifier, including an unknown one, goes ahead.
bool LugarTableViewController::shouldPerformSegueWithIdentifier(const std::string& identifier,
                                                                const std::any&) {
  if (identifier == kShowMap) return restInfo && restInfo->location;
  if (identifier == kShowPhoneNumbers) return restInfo && restInfo->hasPhone;
  return true;
}

void LugarTableViewController::prepareForSegue(platform::UIStoryboardSegue& segue,
                                               const std::any&) {
  const std::string& identifier = segue.identifier();
  const auto& destination = segue.destinationViewController();
  // Without place data no destination is configured, though the segue itself still runs.
  if (!restInfo) return;
  // Each branch casts the destination to the type it expects. When the cast fails, the destination
  // is left as the storyboard made it.
  if (identifier == kShowMap) {
    if (auto map = std::dynamic_pointer_cast<PlaceScreen>(destination))
      map->setPlaceId(restInfo->id);
  } else if (identifier == kShowMenu) {
    if (auto menu = std::dynamic_pointer_cast<MenuTableViewController>(destination))
      menu->rid = restInfo->id;
  } else if (identifier == kShowMoreInfo) {
    if (auto more = std::dynamic_pointer_cast<MoreInfoTableViewController>(destination))
      more->rid = restInfo->id;
  } else if (identifier == kShowOffers) {
    if (auto offers = std::dynamic_pointer_cast<OfertasTableViewController>(destination)) {
      offers->rid = restInfo->id;
      offers->name = restInfo->name;
      offers->inertRestCard = true;
    }
  } else if (identifier == kShowPhoneNumbers) {
    auto* sheet = dynamic_cast<PhoneNumbersInput*>(destination.get());
    if (!sheet) return;
    // The numbers are read first because the sheet's height depends on how many there are.
    std::vector<std::string> numbers = restaurants_->phones(restInfo->id);
    // Reading the sheet's frame loads its view, before the numbers are handed over. The sheet
    // never grows past the screen it covers: its table scrolls then.
    const CGRect frame = destination->view()->frame();
    const platform::CGFloat height = phoneSheetHeight(numbers.size(), frame.height());
    const auto& dimming = DimmingTransitioningDelegate::shared();
    // Pins the sheet to the bottom. With a frame 800 high and a computed height of 300, the sheet
    // starts at y 500 and spans the full width.
    dimming->setPresentedViewFrame(CGRect::make(0, frame.height() - height, frame.width(), height));
    sheet->setNumbers(std::move(numbers));
    destination->setModalPresentationStyle(UIModalPresentationStyle::custom);
    // The dimming delegate is shared, so it carries the frame of whichever sheet set it last. That
    // is why each presentation sets the frame just before handing the delegate over.
    destination->setTransitioningDelegate(dimming);
  } else if (identifier == kShowPictures) {
    if (auto pictures = std::dynamic_pointer_cast<PicturesNavController>(destination)) {
      // Hands over the card's own gallery provider and the place's name.
      pictures->provider = galleryProvider;
      pictures->restaurantName = restInfo->name;
    }
  } else if (identifier == kShowMyPlaces) {
    auto sheet = std::dynamic_pointer_cast<SaveToMyPlacesViewController>(destination);
    if (!sheet) return;
    sheet->setModalPresentationStyle(UIModalPresentationStyle::custom);
    const CGRect bounds = segue.sourceViewController()->view()->bounds();
    const auto& dimming = DimmingTransitioningDelegate::shared();
    // The save sheet has the fixed height kMyPlacesSheetHeight and sits at the bottom of the
    // card's view bounds.
    dimming->setPresentedViewFrame(CGRect::make(0, bounds.height() - kMyPlacesSheetHeight,
                                                bounds.width(), kMyPlacesSheetHeight));
    sheet->setTransitioningDelegate(dimming);
    // The share sheet opens once the save sheet has gone: a presentation asked for while the
    // dismissal runs would be refused. Neither screen has to outlive the other for the callback.
    std::weak_ptr<platform::UIResponder> weakCard = weak_from_this();
    std::weak_ptr<platform::UIResponder> weakSheet = sheet->weak_from_this();
    sheet->shareCallback = [weakCard, weakSheet] {
      auto share = [weakCard] {
        if (auto card = std::static_pointer_cast<LugarTableViewController>(weakCard.lock()))
          card->showActivities();
      };
      // If the sheet is still presented, sharing waits for its dismissal to finish. If the sheet
      // is gone or was never presented, sharing starts at once.
      auto s = std::static_pointer_cast<SaveToMyPlacesViewController>(weakSheet.lock());
      if (s && s->presentingViewController()) {
        s->dismissViewControllerAnimated(true, share);
      } else {
        share();
      }
    };
    sheet->rid = restInfo->id;
  }
}

// fillPicture adds the tap recognizer only when the gallery has pictures, so this method does not
// test the gallery; the left swipe has to.
void LugarTableViewController::imageTapped(platform::UIGestureRecognizer&) {
  performSegueWithIdentifier(kShowPictures, sharedFromThis());
}

void LugarTableViewController::imageSwipedLeft() {
  if (!gallery.empty()) performSegueWithIdentifier(kShowPictures, sharedFromThis());
}

// A right swipe goes back like the back button. Nothing happens when the card is not in a
// navigation stack.
void LugarTableViewController::imageSwipedRight() {
  if (platform::UINavigationController* nav = navigationController())
    nav->popViewControllerAnimated(true);
}

void LugarTableViewController::dismiss() {
  // dismiss and the right swipe share one path.
  imageSwipedRight();
}

void LugarTableViewController::showActivities() {
  // There is nothing to share without place data.
  if (!restInfo) return;
  auto sheet = std::make_shared<platform::UIActivityViewController>(
      std::vector<platform::UIActivityItem>{lugar_texts::shareText(*restInfo)});
  presentViewController(sheet, true);
}

void LugarTableViewController::shareButtonTouched() {
  // Both the share button and the save sheet's callback end here.
  showActivities();
}
