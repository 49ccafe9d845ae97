// The offers list: the current offers grouped by place, in two modes chosen by `rid`.
//
// - All offers (rid -1, the search screen's offers tab): a section per place of the current
//   province with current offers, headed by the place's name in upper case; a tap on an offer
//   pushes this screen for that offer's place ("offers-view-controller" of its storyboard) and
//   sends "Navigation"/"Tapped"/"Offer"/1.
// - One place (the card opens it through "lugar-show-offers", or the all-offers list): a first
//   section with the place's row (the nib "RestaurantCard"), then that place's offers. The
//   place's offers show whatever the current province, so a card opened from another province
//   lists them. With inertRestCard (set by the card) the place row has no arrow and takes no tap;
//   otherwise a tap opens the place's card (segue "show-lugar"). The scene's left bar button
//   becomes the back button ("P" and three spaces) and the title view the "offers_title" label.
// Offers and prices come from OfferGroups.h: current through their last valid day, in the
// database's order within a place, prices from whole cents ("12." "50"; none when 0 or less or
// not a number). Offer texts show whole, whatever markup characters they hold.
// The list loads when the view loads and again on "ZarbutoReloadRestaurants", after the guide
// reloads ("RestaurantsDidReload", on the main queue) and on a change of language. The offers
// are read and grouped off the main thread (a busy province's first read decrypts a page of the
// guide for most of its offers), on the list's own serial queue, and only the newest load asked
// for is shown; the list keeps the rows it had until then, and one that waits longer than a
// moment shows its loading state, a spinner instead of the rows (ListLoading.h). While the list
// is on screen the load is work an answer waits for (ScreenWork's offers).
// The scene: prototype "ofertas-cell" with the offer text (tag 1), the whole part of the price
// (tag 2) and its decimals (tag 3); the nib "OfertasHeaderView" (header "ofertas-header", label
// tag 1).
// Thread contract: main thread only (notifications from other threads hop to the main queue).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "browse/ListLoading.h"
#include "browse/OfferGroups.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UITableViewController.h"
#include "text/RichString.h"

class Restaurants;

class OfertasTableViewController : public platform::UITableViewController {
 public:
  static constexpr const char* kScene = "offers-view-controller";
  static constexpr const char* kOfferCell = "ofertas-cell";
  static constexpr const char* kHeader = "ofertas-header";
  static constexpr const char* kShowLugar = "show-lugar";

  OfertasTableViewController();
  ~OfertasTableViewController() override;

  // -1: every offer of the current province; else the place whose offers show.
  int64_t rid = -1;
  // The place's name, set by the card (nothing shows it).
  std::string name;
  // The place row of one place's offers takes no tap (the card that opened it shows the place).
  bool inertRestCard = false;

  const platform::NSNumberFormatter& fmt() const { return fmt_; }
  const std::vector<OfferGroup>& ofertas() const { return ofertas_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void localize();
  void reloadOffers();
  // Asks for the offers of the current province (or place), read off the main thread.
  void loadOffers();
  // Whether the list shows its loading state (a spinner instead of rows) now.
  bool showsLoading() const { return loading_.showing(); }
  // The queue the offers are read on (tests hold it).
  void setOffersQueue(std::shared_ptr<platform::DispatchQueue> queue) { queue_ = std::move(queue); }
  // Pops this screen (the back button).
  void close();

  int numberOfSectionsInTableView(platform::UITableView& table) override;
  int numberOfRowsInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(
      platform::UITableView& table, const platform::NSIndexPath& indexPath) override;
  platform::CGFloat heightForHeaderInSection(platform::UITableView& table, int section) override;
  platform::CGFloat heightForFooterInSection(platform::UITableView& table, int section) override;
  std::shared_ptr<platform::UIView> viewForHeaderInSection(platform::UITableView& table,
                                                           int section) override;
  void didSelectRowAtIndexPath(platform::UITableView& table,
                               const platform::NSIndexPath& indexPath) override;
  void prepareForSegue(platform::UIStoryboardSegue& segue, const std::any& sender) override;

 private:
  bool singlePlace() const { return rid != -1; }
  // The entry of `ofertas` a section shows, or nullptr for the place row's section.
  const OfferGroup* group(int section) const;
  // The offers of load `request` are read: shown unless a newer load was asked for.
  void showOffers(uint64_t request, std::vector<OfferGroup> groups);
  // Looks again after ListLoading::kDelay when `wait` began a wait.
  void lookAfterDelay(std::optional<uint64_t> wait);
  // Shows the loading state (the spinner behind a table without rows), or ends it.
  void showLoading(bool loading);

  const std::shared_ptr<const RichString> R_;
  platform::NSNumberFormatter fmt_;
  std::vector<OfferGroup> ofertas_;
  std::shared_ptr<platform::DispatchQueue> queue_;
  uint64_t loads_ = 0;  // the newest load asked for
  ListLoading loading_;
  ListSpinner spinner_;
  std::shared_ptr<void> lateLook_;  // shows the loading state when the offers are late
  const std::shared_ptr<Restaurants> restaurants_;
  platform::NSUserDefaults& defaults_;
  std::vector<platform::ObserverToken> observers_;
};
