// The filters sheet: the panel in which a person narrows the current province's places by
// municipality, cuisine and price rank.
//
// Three panes share one container: the municipalities of the current province and the guide's
// cuisines (two list filters) and the price ranks; three buttons switch between them, a dot
// beside each shows that its filter is on, "clear all" empties the three and the filter button
// closes the sheet (as does a touch on its background). Every change of a pane is written at
// once into `filters` (the presenter's own object, not a copy) and reported once through
// `filtersDelegate`; clear all reports exactly once, after all three sets are empty. Opening
// and closing report nothing. While `apply` is false, changes are stored and shown but not
// reported (only clear all sets it, for its first two panes).
// The scene: "filters-view-controller" of the storyboard "Filtros", which also holds the panes
// ("location-filter-view-controller" twice, "price-filter-view-controller") and connects the
// outlets below.
// Ownership: the sheet owns its panes (as children) and holds its delegate strongly; the panes'
// callbacks refer to the sheet weakly. Outlets are views of the sheet's own view tree.
// Thread contract: main thread only.
#pragma once

#include <memory>
#include <set>

#include "browse/FilterTableViewController.h"
#include "browse/FiltersDelegate.h"
#include "browse/PriceFilterTableViewController.h"
#include "database/Filters.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

class Restaurants;

class FiltersViewController : public platform::UIViewController {
 public:
  static constexpr const char* kStoryboard = "Filtros";
  static constexpr const char* kScene = "filters-view-controller";
  static constexpr const char* kListPaneScene = "location-filter-view-controller";
  static constexpr const char* kPricePaneScene = "price-filter-view-controller";

  FiltersViewController();
  ~FiltersViewController() override;

  // --- Outlets (set by the storyboard).
  std::weak_ptr<platform::UIView> containerView;
  std::weak_ptr<platform::UIButton> locationButton, cuisinesButton, priceButton;
  std::weak_ptr<platform::UILabel> locationDot, cuisinesDot, priceDot;
  std::weak_ptr<platform::UILabel> filtersLabel;
  std::weak_ptr<platform::UIButton> clearAllButton, filterButton;

  // --- Set by the presenter before presenting.
  std::shared_ptr<FiltersDelegate> filtersDelegate;
  std::shared_ptr<Filters> filters = std::make_shared<Filters>();
  bool apply = true;

  // --- The panes (after the view loaded).
  const std::shared_ptr<FilterTableViewController>& locationVC() const { return locationVC_; }
  const std::shared_ptr<FilterTableViewController>& cuisinesVC() const { return cuisinesVC_; }
  const std::shared_ptr<PriceFilterTableViewController>& priceVC() const { return priceVC_; }

  void viewDidLoad() override;
  platform::UIStatusBarStyle preferredStatusBarStyle() const override {
    return platform::UIStatusBarStyle::lightContent;
  }

  // --- Actions.
  void locationTouched();
  void cuisinesTouched();
  void priceTouched();
  void clearAllFilters();
  void filterButtonTouched();
  void backgroundTouched();

  // --- Pane callbacks.
  void updateMunicipalities(const std::set<int64_t>& ids);
  void updateCuisines(const std::set<int64_t>& ids);
  void updatePriceRank(const std::set<int64_t>& ids);

  void updateUI();
  void localize();
  void showView(const std::shared_ptr<platform::UIView>& view);
  void highlightButton(platform::UIButton& button);

 private:
  void changed();

  platform::NSUserDefaults& defaults_;
  const std::shared_ptr<Restaurants> restaurants_;
  std::shared_ptr<FilterTableViewController> locationVC_;
  std::shared_ptr<FilterTableViewController> cuisinesVC_;
  std::shared_ptr<PriceFilterTableViewController> priceVC_;
  platform::ObserverToken languageObserver_;
};
