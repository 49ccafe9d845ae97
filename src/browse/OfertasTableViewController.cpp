/*
 * Lists the current offers, grouped, either for the province stored in the defaults or, when
 * singlePlace() holds, for the place rid with its place row as section 0. loadOffers numbers each
 * load, groups the offers on a serial queue, and hops back to the main thread, where showOffers
 * drops any result that is not from the newest load. A language change and both restaurant-reload
 * notifications start a new load. group() shifts section numbers by one in single-place mode, and
 * every table callback goes through it. Tapping an offer in the province list pushes a new
 * instance of this scene for that offer's place.
 */
#include "browse/OfertasTableViewController.h"

#include "app/AppKeys.h"
#include "app/ShellServices.h"
#include "browse/BrowseKeys.h"
#include "browse/CardScreens.h"
#include "browse/LugaresTableViewCell.h"
#include "browse/LugaresTableViewController.h"
#include "core/MainThreadObserver.h"
#include "core/ScreenWork.h"
#include "core/SerialWorkQueue.h"
#include "database/Restaurants.h"
#include "database/SearchText.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkUnderWay.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "text/MarkupEscaping.h"
#include "text/StringParser.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"
#include "ui/OpaqueNavigationBar.h"

using platform::CGFloat;
using platform::NSIndexPath;
using platform::UITableView;

namespace {

// An estimate for automatic row heights, so rows holding several lines of offer text size
// themselves.
constexpr CGFloat kEstimatedRowHeight = 100;
constexpr CGFloat kHeaderHeight = 30;
// The place section in single-place mode gets a 1-point header instead of the 30-point group
// header.
constexpr CGFloat kPlaceHeaderHeight = 1;
constexpr CGFloat kFooterHeight = 1;
// Used only when the place row's arrow stays visible.
constexpr CGFloat kArrowTrailingSpace = 8;

std::shared_ptr<const RichString> offerStyles() {
  // cellForRowAtIndexPath renders offer text with the p and b tags.
  return RichString::make({
      "p { font-name: OpenSans; font-size: 12; }",
      "b { font-name: OpenSans-Bold; }",
      "price-notice { font-name: OpenSans-BoldItalic; font-size: 13; color: #b2a489; }",
      "back-icon { font-name: Zarbuto-Icons; font-size: 18; color: #ffffff; baseline-offset: "
      "-1.5; }",
      "back-text { font-name: OpenSans-Semibold; font-size: 11; color: #ffffff; }",
  });
}

std::string localized(const char* key) {
  return platform::Localization::shared().localized(key);
}

}  // namespace

// defaults_ supplies the province for each load.
OfertasTableViewController::OfertasTableViewController()
    : R_(offerStyles()),
      restaurants_(Restaurants::shared()),
      defaults_(platform::NSUserDefaults::standardUserDefaults()) {}

OfertasTableViewController::~OfertasTableViewController() = default;

void OfertasTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // The same late-work hook as the places list: it holds the list weakly and shows the spinner
  // only while loading_ reports the wait late.
  lateLook_ = platform::whenWorkLate([weak] {
    auto list = std::dynamic_pointer_cast<OfertasTableViewController>(weak.lock());
    if (list && list->loading_.late()) list->showLoading(true);
  });
  UITableView& table = tableView();
  // Registered under the places list's identifier, so section 0 in single-place mode is a place
  // row filled by setRestaurant.
  if (auto nib = platform::UINib::nibWithName("RestaurantCard"))
    table.registerNib(nib, LugaresTableViewController::kRowIdentifier);
  // fmt_ is the formatter priceText uses to split each price into its whole and cents labels.
  fmt_.setPositiveFormat("01");
  table.setRowHeight(platform::UITableViewAutomaticDimension);
  table.setEstimatedRowHeight(kEstimatedRowHeight);
  table.setSeparatorInset({0, 0, 0, 0});
  if (auto nib = platform::UINib::nibWithName("OfertasHeaderView"))
    table.registerNibForHeaderFooter(nib, kHeader);
  // In single-place mode the back button shows an icon glyph and pops through close. The title is
  // a centred white label that shrinks to as little as 0.6 of its size to fit.
  if (singlePlace()) {
    if (auto back = navigationItem().leftBarButtonItem()) {
      back->setTitle(std::string(IconFont::glyph18) + "   ");
      platform::NSAttributes attributes;
      attributes.font = Globals::iconFont();
      back->setTitleTextAttributes(attributes, platform::UIControlState::normal);
      back->setTarget(this, &OfertasTableViewController::close);
    }
    auto title = std::make_shared<platform::UILabel>(platform::CGRect::make(0, 0, 100, 100));
    title->setFont(Globals::lightFont());
    title->setTextAlignment(platform::NSTextAlignment::center);
    title->setTextColor(platform::UIColor::whiteColor());
    title->setAdjustsFontSizeToFitWidth(true);
    title->setMinimumScaleFactor(0.6);
    title->setText(localized("offers_title"));
    title->sizeToFit();
    navigationItem().setTitleView(title);
  }

  // The tokens are kept in observers_. Both reload notifications refetch the offers and reload the
  // table.
  observers_.push_back(observeOnMain(platform::Localization::kLanguageChangeNotification, *this,
                                     &OfertasTableViewController::localize));
  observers_.push_back(observeOnMain(appkeys::kReloadRestaurantsNotification, *this,
                                     &OfertasTableViewController::reloadOffers));
  observers_.push_back(observeOnMain(browsekeys::kRestaurantsDidReload, *this,
                                     &OfertasTableViewController::reloadOffers));
  // The load starts before the first reload; that reload shows ofertas_ as it stands until
  // showOffers delivers the groups.
  loadOffers();
  setTitle(localized("search_offers"));
  table.reloadData();
}

void OfertasTableViewController::viewWillAppear(bool animated) {
  UITableViewController::viewWillAppear(animated);
  // Runs on every appearance, so the bar is opaque again after a screen that changed it.
  showOpaqueNavigationBar(*this);
}

void OfertasTableViewController::localize() {
  // A language change refetches the offers as well as retitling the screen.
  loadOffers();
  setTitle(localized("search_offers"));
  tableView().reloadData();
}

void OfertasTableViewController::reloadOffers() {
  loadOffers();
  tableView().reloadData();
}

void OfertasTableViewController::loadOffers() {
  // loads_ numbers the loads; showOffers keeps only the result whose number still equals loads_.
  const uint64_t request = ++loads_;
  lookAfterDelay(loading_.requested(request));
  // The province is read on the main thread before the hop, so the background work never touches
  // the defaults.
  const int64_t province = defaults_.integerForKey(browsekeys::kProvince);
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // The ScreenWork closures hold the list weakly: the work counts as on screen only while the
  // list's view is in a window.
  auto work = ScreenWork::begin(
      ScreenWork::kOffers,
      [weak] {
        auto list = std::dynamic_pointer_cast<OfertasTableViewController>(weak.lock());
        const platform::UIView* view = list ? list->viewIfLoaded() : nullptr;
        return view && view->window() != nullptr;
      },
      [weak]() -> const void* {
        auto list = std::dynamic_pointer_cast<OfertasTableViewController>(weak.lock());
        return list ? list->viewIfLoaded() : nullptr;
      });
  // The serial queue is made on the first load, so loads run one after another in the order made.
  if (!queue_) queue_ = std::make_shared<SerialWorkQueue>();
  // rid and the current time are captured at the call. Grouping judges which offers are current
  // against the moment of the load, and the work travels along to the main thread with the result.
  queue_->async([restaurants = restaurants_, province, place = rid, now = platform::NSDate::now(),
                 weak, request, work = std::move(work)] {
    std::vector<OfferGroup> groups = groupCurrentOffers(restaurants->offers(province, place), now);
    platform::mainQueue().async([weak, request, work, groups = std::move(groups)]() mutable {
      if (auto list = std::dynamic_pointer_cast<OfertasTableViewController>(weak.lock()))
        list->showOffers(request, std::move(groups));
    });
  });
}

void OfertasTableViewController::showOffers(uint64_t request, std::vector<OfferGroup> groups) {
  // Example: loads 3 and 4 are in flight and 3 finishes last; loads_ is 4, so the groups from load
  // 3 are dropped.
  if (request != loads_) return;  // a newer load is on its way
  ofertas_ = std::move(groups);
  loading_.shown(request);
  // shown comes before endIfDone, so this load no longer counts as awaited; the spinner goes only
  // when nothing else is.
  if (loading_.endIfDone()) showLoading(false);
  tableView().reloadData();
}

void OfertasTableViewController::lookAfterDelay(std::optional<uint64_t> wait) {
  if (!wait) return;
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // The loading look shows only when the offers are late: an answer does not wait for it.
  platform::asyncAfterUnawaited(ListLoading::kDelay, [weak, wait = *wait] {
    auto list = std::dynamic_pointer_cast<OfertasTableViewController>(weak.lock());
    if (list && list->loading_.delayPassed(wait)) list->showLoading(true);
  });
}

void OfertasTableViewController::showLoading(bool loading) {
  // Unlike the places list, this list reloads in both directions, so the offers come back right
  // after the spinner hides.
  spinner_.show(tableView(), loading);
  tableView().reloadData();
}

void OfertasTableViewController::close() {
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

const OfferGroup* OfertasTableViewController::group(int section) const {
  // Section 0 is the place row in single-place mode, so section 2 reads ofertas_[1] and section 0
  // gives -1, which answers null like any index past the end.
  const int entry = singlePlace() ? section - 1 : section;
  if (entry < 0 || static_cast<size_t>(entry) >= ofertas_.size()) return nullptr;
  return &ofertas_[static_cast<size_t>(entry)];
}

int OfertasTableViewController::numberOfSectionsInTableView(UITableView&) {
  if (loading_.showing()) return 0;
  // Zero sections while loading; otherwise one per group, plus the place section in single-place
  // mode.
  return static_cast<int>(ofertas_.size()) + (singlePlace() ? 1 : 0);
}

int OfertasTableViewController::numberOfRowsInSection(UITableView&, int section) {
  // The place section holds exactly one row, the place itself.
  if (singlePlace() && section == 0) return 1;
  const OfferGroup* entry = group(section);
  return entry ? static_cast<int>(entry->second.size()) : 0;
}

CGFloat OfertasTableViewController::heightForHeaderInSection(UITableView&, int section) {
  return singlePlace() && section == 0 ? kPlaceHeaderHeight : kHeaderHeight;
}

CGFloat OfertasTableViewController::heightForFooterInSection(UITableView&, int) {
  return kFooterHeight;
}

std::shared_ptr<platform::UIView> OfertasTableViewController::viewForHeaderInSection(
    UITableView& table, int section) {
  // The place section has no group, so it gets no header view, only its 1-point height. Group
  // headers show the group's key uppercased in the label tagged 1.
  const OfferGroup* entry = group(section);
  if (!entry) return nullptr;
  auto header = table.dequeueReusableHeaderFooterViewWithIdentifier(kHeader);
  if (!header) return nullptr;
  if (auto label = header->viewWithTagAs<platform::UILabel>(1))
    label->setText(search_text::uppercased(entry->first));
  return header;
}

std::shared_ptr<platform::UITableViewCell> OfertasTableViewController::cellForRowAtIndexPath(
    UITableView& table, const NSIndexPath& indexPath) {
  // Section 0 in single-place mode is the place row. An inert card hides its arrow; otherwise the
  // trailing space makes room for the arrow.
  if (singlePlace() && indexPath.section == 0) {
    auto cell = table.dequeueReusableCellWithIdentifier(LugaresTableViewController::kRowIdentifier,
                                                        indexPath);
    if (auto place = std::dynamic_pointer_cast<LugaresTableViewCell>(cell)) {
      place->setRestaurant(rid);
      if (inertRestCard) {
        if (auto arrow = place->rightArrow.lock()) arrow->setHidden(true);
      } else if (auto space = place->trailingSpaceConstraint.lock()) {
        space->setConstant(kArrowTrailingSpace);
      }
    }
    return cell;
  }
  auto cell = table.dequeueReusableCellWithIdentifier(kOfferCell, indexPath);
  const OfferGroup* entry = group(indexPath.section);
  // A section or row with no offer behind it gets the cell unfilled.
  if (!entry || static_cast<size_t>(indexPath.row) >= entry->second.size()) return cell;
  const Oferta& offer = entry->second[static_cast<size_t>(indexPath.row)];
  auto text = cell->viewWithTagAs<platform::UILabel>(1);
  // The single-place list shows offers in full and without selection. The province list limits
  // offer text to three lines and keeps selection for opening the place's offers.
  if (singlePlace()) {
    cell->setSelectionStyle(platform::UITableViewCellSelectionStyle::none);
  } else {
    if (text) text->setNumberOfLines(3);
    cell->setSelectionStyle(platform::UITableViewCellSelectionStyle::defaultStyle);
  }
  if (text) {
    text->setAttributedText(StringParser::render(
        "<body><p><b><![CDATA[" + escapeForCData(offer.name) + "]]></b> / <![CDATA[" +
            escapeForCData(offer.description) + "]]></p></body>",
        R_));
  }
  const std::optional<PriceText> price = priceText(offer.price, fmt_);
  // Without a price both labels are emptied, so a reused cell never shows an earlier price.
  if (auto whole = cell->viewWithTagAs<platform::UILabel>(2))
    whole->setText(price ? price->whole : "");
  if (auto cents = cell->viewWithTagAs<platform::UILabel>(3))
    cents->setText(price ? price->cents : "");
  // Text and price changes make the content view lay out again, which the automatic row heights
  // depend on.
  cell->contentView().setNeedsLayout();
  return cell;
}

void OfertasTableViewController::didSelectRowAtIndexPath(UITableView& table,
                                                         const NSIndexPath& indexPath) {
  // In single-place mode only the place row of a card that is not inert opens the place, through
  // the segue whose info prepareForSegue supplies. Offer rows do nothing.
  if (singlePlace()) {
    if (indexPath.section == 0 && !inertRestCard)
      performSegueWithIdentifier(kShowLugar, sharedFromThis());
    return;
  }
  const OfferGroup* entry = group(indexPath.section);
  if (!entry || static_cast<size_t>(indexPath.row) >= entry->second.size()) return;
  const int64_t place = entry->second[static_cast<size_t>(indexPath.row)].rid;
  auto board = storyboard();
  // A new instance of this scene, with rid set before the push, so the load its viewDidLoad starts
  // is for that one place.
  auto offers = board ? board->instantiate<OfertasTableViewController>(kScene) : nullptr;
  if (offers) {
    offers->rid = place;
    if (auto* nav = navigationController()) nav->pushViewController(offers, true);
  }
  table.deselectRowAtIndexPath(indexPath, true);
  sendTrackedEvent("Navigation", "Tapped", "Offer", 1);
}

void OfertasTableViewController::prepareForSegue(platform::UIStoryboardSegue& segue,
                                                 const std::any&) {
  // Only the place segue in single-place mode hands the card the place info for rid.
  if (segue.identifier() != kShowLugar || !singlePlace()) return;
  if (auto* card = dynamic_cast<PlaceCardInput*>(segue.destinationViewController().get()))
    card->setRestInfo(restaurants_->info(rid));
}
