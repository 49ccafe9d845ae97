/*
 * Fills the discover tab with the province's promotions and the guide's campaigns and keeps that
 * list current. Rows are rebuilt synchronously when the view loads and on a language or reload
 * notification. After the guide reloads, they are read on the shared operation queue instead. A
 * rebuild counter, raised by both paths, lets only the newest read reach the table. ListLoading
 * and ListSpinner decide when an empty loading state replaces the older rows. Cells get their
 * pictures through GuidePictures and a per-row cache that every rebuild empties, and scrolling
 * slides the visible promotion pictures together.
 */
#include "browse/DescubreTableViewController.h"

#include <algorithm>
#include <cmath>

#include "app/AppKeys.h"
#include "app/ShellServices.h"
#include "browse/BrowseKeys.h"
#include "browse/CardScreens.h"
#include "browse/DescubreTableViewCell.h"
#include "core/MainThreadObserver.h"
#include "core/ScreenWork.h"
#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkUnderWay.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "text/MarkupEscaping.h"
#include "text/StringParser.h"
#include "ui/IconFont.h"
#include "ui/LinkActions.h"

using platform::CGFloat;
using platform::NSIndexPath;
using platform::UITableView;

namespace {

// Fonts for the promotion subtitle's markup: plain text in p, the icon glyph in i, the cuisine in
// b.
constexpr const char* kStyleSheet =
    "p { font-name: OpenSans; font-size: 12; } i { font-name: Zarbuto-Icons; font-size: 14; }"
    "b { font-name: OpenSans-Bold; }";

}  // namespace

DescubreTableViewController::DescubreTableViewController()
    : R_(RichString::make(kStyleSheet)),
      restaurants_(Restaurants::shared()),
      defaults_(platform::NSUserDefaults::standardUserDefaults()) {}

DescubreTableViewController::~DescubreTableViewController() = default;

void DescubreTableViewController::viewDidLoad() {
  UITableViewController::viewDidLoad();
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // Called when an answer starts waiting on work; if the rows are late by then, the loading state
  // shows at once instead of after its delay.
  lateLook_ = platform::whenWorkLate([weak] {
    auto list = std::dynamic_pointer_cast<DescubreTableViewController>(weak.lock());
    if (list && list->loading_.late()) list->showLoading(true);
  });
  for (const char* name : {platform::Localization::kLanguageChangeNotification,
                           appkeys::kReloadRestaurantsNotification}) {
    // A language change or a province or closed-places change rebuilds synchronously on the main
    // thread.
    observers_.push_back(observeOnMain(name, *this, &DescubreTableViewController::reload));
  }
  // A guide reload takes the asynchronous path, so the main-queue task that delivers the
  // notification is not held up by the database reads.
  observers_.push_back(observeOnMain(browsekeys::kRestaurantsDidReload, *this,
                                     &DescubreTableViewController::reloadFromGuide));
  reload();
}

// loadRows raises rebuilds_, so a read still on its way for an earlier guide reload is dropped
// when it arrives, and rowsShown marks this rebuild as the one in place.
void DescubreTableViewController::reload() {
  img_cache_.clear();
  pictures_.forgetAll();
  loadRows();
  setTitle(platform::Localization::shared().localized("search_discover"));
  rowsShown(rebuilds_);
  tableView().reloadData();
}

void DescubreTableViewController::rowsShown(uint64_t rebuild) {
  // Tells the loading state which rebuild's rows are in the table; the spinner is hidden only if
  // that ends the loading state.
  loading_.shown(rebuild);
  if (loading_.endIfDone()) spinner_.show(tableView(), false);
}

void DescubreTableViewController::showLoading(bool loading) {
  spinner_.show(tableView(), loading);
  // The reload matters because numberOfRowsInSection answers 0 while the loading state shows.
  tableView().reloadData();
}

void DescubreTableViewController::reloadFromGuide() {
  // This rebuild's number; both the delayed loading look and the read's answer check it against
  // the newest.
  const uint64_t rebuild = ++rebuilds_;
  const int64_t province = defaults_.integerForKey(browsekeys::kProvince);
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // A wait is handed out only when this rebuild should start the loading delay; after kDelay the
  // loading state shows only if that wait still counts.
  if (auto wait = loading_.requested(rebuild)) {
    // The loading look shows only when the read lasts: an answer does not wait for it.
    platform::asyncAfterUnawaited(ListLoading::kDelay, [weak, wait = *wait] {
      auto list = std::dynamic_pointer_cast<DescubreTableViewController>(weak.lock());
      if (list && list->loading_.delayPassed(wait)) list->showLoading(true);
    });
  }
  // While the list's loaded view is in a window, this read counts as work an answer waits for; the
  // work handle rides in the answer's closure and lasts as long as that closure does.
  auto work = ScreenWork::begin(
      ScreenWork::kPlaces,
      [weak] {
        auto list = std::dynamic_pointer_cast<DescubreTableViewController>(weak.lock());
        const platform::UIView* view = list ? list->viewIfLoaded() : nullptr;
        return view && view->window() != nullptr;
      },
      [weak]() -> const void* {
        auto list = std::dynamic_pointer_cast<DescubreTableViewController>(weak.lock());
        return list ? list->viewIfLoaded() : nullptr;
      });
  sharedOperationQueue().addOperation(
      [restaurants = restaurants_, province, weak, rebuild, work = std::move(work)] {
        // The capture initializers run the database reads here on the worker; only the results
        // travel to the main queue.
        auto show = [weak, rebuild, work, promos = restaurants->promos(province),
                     ads = restaurants->campaignQuery()]() mutable {
          auto list = std::dynamic_pointer_cast<DescubreTableViewController>(weak.lock());
          // A read for an earlier rebuild, or for a list already freed, changes nothing.
          if (!list || list->rebuilds_ != rebuild) return;
          list->img_cache_.clear();
          list->pictures_.forgetAll();
          list->promos_ = std::move(promos);
          list->ads_ = std::move(ads);
          // The rows interleave a campaign after every second promotion and put the remaining
          // campaigns at the end (DiscoverRows.h).
          list->rows_ = discoverRows(list->promos_.size(), list->ads_.size());
          list->setTitle(platform::Localization::shared().localized("search_discover"));
          list->rowsShown(rebuild);
          list->tableView().reloadData();
        };
        platform::mainQueue().async(std::move(show));
      });
}

void DescubreTableViewController::loadRows() {
  ++rebuilds_;
  // Rebuilds synchronously on the calling thread; the counter rise invalidates any asynchronous
  // read still running.
  const int64_t province = defaults_.integerForKey(browsekeys::kProvince);
  promos_ = restaurants_->promos(province);
  ads_ = restaurants_->campaignQuery();
  rows_ = discoverRows(promos_.size(), ads_.size());
}

int DescubreTableViewController::numberOfRowsInSection(UITableView&, int) {
  // While loading shows, the table is empty under the spinner, so the older guide's rows are not
  // shown.
  return loading_.showing() ? 0 : static_cast<int>(rows_.size());
}

std::shared_ptr<platform::UITableViewCell> DescubreTableViewController::cellForRowAtIndexPath(
    UITableView&, const NSIndexPath& indexPath) {
  const DiscoverRow& row = rows_.at(static_cast<size_t>(indexPath.row));
  return row.kind == DiscoverRow::Kind::promo ? promoCell(row.index, indexPath)
                                              : adCell(row.index, indexPath);
}

CGFloat DescubreTableViewController::heightForRowAtIndexPath(UITableView& table,
                                                             const NSIndexPath& indexPath) {
  const CGFloat width = table.frame().width();
  const auto row = static_cast<size_t>(indexPath.row);
  // For a table 320 wide, a promotion row is 150 high and a campaign row 154×320/324 ≈ 152.1.
  if (row < rows_.size() && rows_[row].kind == DiscoverRow::Kind::ad) return width * 154 / 324;
  return width * 150 / 320;
}

void DescubreTableViewController::showPicture(const std::shared_ptr<platform::UIImageView>& view,
                                              int row, CGFloat width,
                                              std::function<std::vector<uint8_t>()> read) {
  if (!view) return;
  // The cache is keyed by row, not by view, so a reused view shows its new row's picture straight
  // from it.
  if (auto cached = img_cache_.find(row); cached != img_cache_.end()) {
    // A load on its way for this reused view is another row's: it shows nothing now.
    GuidePictures::setInto(view, cached->second);
    return;
  }
  std::weak_ptr<platform::UIResponder> screen = weak_from_this();
  pictures_.loadInto(view, GuidePictures::decoding(std::move(read)),
                     [screen, row, width](GuidePictures::Picture picture, platform::UIImageView&) {
                       // At the scale that makes the picture as wide as its view.
                       const double pixels = picture ? picture->size().width : 0;
                       if (width > 0 && pixels > 0)
                         picture = GuidePictures::withScale(picture, pixels / width);
                       auto self =
                           std::dynamic_pointer_cast<DescubreTableViewController>(screen.lock());
                       // Only a picture that decoded is cached; a failed one is read again the
                       // next time its row is configured.
                       if (self && picture) self->img_cache_[row] = picture;
                       return picture;
                     });
}

std::shared_ptr<platform::UITableViewCell> DescubreTableViewController::promoCell(
    size_t index, const NSIndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<DescubreTableViewCell>(
      tableView().dequeueReusableCellWithIdentifier(kPromoCell, indexPath));
  // An index past the promotions leaves the dequeued cell unconfigured.
  if (!cell || index >= promos_.size()) return cell;
  const Promo& promo = promos_[index];
  const std::optional<Brief> brief = restaurants_->brief(promo.rid);
  cell->rid = promo.rid;
  if (auto gradient = cell->gradientView.lock()) {
    // The gradient runs from clear to half-black so the white text stays readable over the
    // picture.
    gradient->setColors(GradientView::Colors{platform::UIColor::colorWithWhite(0, 0),
                                             platform::UIColor::colorWithWhite(0, 0.5)});
  }
  showPicture(
      cell->pictureView.lock(), indexPath.row, tableView().frame().width(),
      [restaurants = restaurants_, id = promo.promo_id] { return restaurants->promoImage(id); });
  // Starts the picture at offset -0.5 until the next scroll event places it with the rest.
  cell->parallaxWithX(0, 0);
  if (auto title = cell->titleLabel.lock()) title->setText(brief ? brief->name : "");
  const std::string cuisine =
      brief && !brief->cuisines.empty() ? brief->cuisines.front().str() : "";
  const std::string address = brief ? brief->address : "";
  if (auto subtitle = cell->subtitleLabel.lock()) {
    // CDATA with escaping keeps markup characters in the guide's cuisine and address from being
    // read as tags.
    subtitle->setAttributedText(
        StringParser::render("<body><p><i>" + std::string(IconFont::glyph15) + "</i> <b><![CDATA[" +
                                 escapeForCData(cuisine) + " / ]]></b><![CDATA[" +
                                 escapeForCData(address) + "]]></p></body>",
                             R_));
  }
  cell->setBadge(platform::Localization::shared().localized("discover_promo_badge"));
  return cell;
}

std::shared_ptr<platform::UITableViewCell> DescubreTableViewController::adCell(
    size_t index, const NSIndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<AdTableViewCell>(
      tableView().dequeueReusableCellWithIdentifier(kAdCell, indexPath));
  if (!cell || index >= ads_.size()) return cell;
  const Ad& ad = ads_[index];
  auto view = cell->adImageView.lock();
  cell->setBadge(platform::Localization::shared().localized("discover_ad_badge"));
  showPicture(view, indexPath.row, view ? view->frame().width() : 0,
              [restaurants = restaurants_, id = ad.image_id] { return restaurants->adImage(id); });
  // Sent on every configuration, so a campaign that scrolls back into view is counted again.
  sendTrackedEvent("ADV Campaigns", "Show", "Promo", ad.ad_id);
  return cell;
}

void DescubreTableViewController::didSelectRowAtIndexPath(UITableView&,
                                                          const NSIndexPath& indexPath) {
  const auto row = static_cast<size_t>(indexPath.row);
  // Only campaign rows act here; promotion rows open the card through the storyboard segue.
  if (row >= rows_.size() || rows_[row].kind != DiscoverRow::Kind::ad) return;
  const Ad ad = ads_.at(rows_[row].index);
  sendTrackedEvent("ADV Campaigns", "Action", "Promo", ad.ad_id);
  handleLinkAction(ad, this);
}

void DescubreTableViewController::scrollViewDidScroll(platform::UIScrollView& scrollView) {
  const CGFloat height = scrollView.frame().height();
  const CGFloat content = scrollView.contentSize().height;
  // When the content fits the table there is nothing to scroll, and every picture stays at -0.5.
  double q = -0.5;
  if (content > height) {
    // Content 1200 high in a table 800 high scrolled to 200 gives p = 0.5, so q = 0 and the
    // pictures sit centred.
    const double p = scrollView.contentOffset().y / (content - height);
    q = (std::isnan(p) ? 0 : std::clamp(p, 0.0, 1.0)) - 0.5;
  }
  for (auto& visible : tableView().visibleCells()) {
    if (auto cell = std::dynamic_pointer_cast<DescubreTableViewCell>(visible))
      cell->setParallaxOffset(q);
  }
}

void DescubreTableViewController::prepareForSegue(platform::UIStoryboardSegue& segue,
                                                  const std::any& sender) {
  if (segue.identifier() != kShowLugar) return;
  auto* card = dynamic_cast<PlaceCardInput*>(segue.destinationViewController().get());
  // The segue's sender is the tapped cell, passed as a shared UIView; any other sender leaves the
  // card unset.
  const auto* view = std::any_cast<std::shared_ptr<platform::UIView>>(&sender);
  auto* row = view ? dynamic_cast<DescubreTableViewCell*>(view->get()) : nullptr;
  if (!card || !row) return;
  card->setRestInfo(restaurants_->info(row->rid));
  sendTrackedEvent("Navigation", "Tapped", "Promo", 1);
}
