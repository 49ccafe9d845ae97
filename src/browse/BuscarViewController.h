// The search screen: the root of the main navigation, a tab bar controller with the discover,
// places and offers tabs of the current province, a title button that opens the province
// chooser, and a search mode with a text field and the filter button.
//
// Tabs: the storyboard gives three children (DescubreTableViewController, LugaresTable-
// ViewController, OfertasTableViewController); discover shows only for a province with
// promotions, offers only for one with offers, places always (alone: no tab bar).
// The refresh (doSearch) turns the current province, a set of filters, the closed-places setting
// and the text search into the places the places tab lists (PlacesRefresh.h). Browsing refreshes
// apply no filters; the search mode's refreshes apply lastFilters, also when the guide reloads
// during the search mode, while a text query that finishes after the mode ended refreshes without
// them. The "fewer filters" hint follows the filters a refresh really applied.
// Text search (BuscarTextSearch.cpp): every edit of the field reaches textFieldChanged through
// the main queue; at most one full-text query runs at a time on the screen's own queue and only
// the newest waiting text follows it (SearchScheduler.h), so the list always ends on the field's
// text. An edit whose main-queue task runs only after the mode ended changes nothing then (the
// browsing list has no text and no filters); the field's text is searched when the mode opens
// again. A change of language during the search mode re-titles the saved province button.
// Once its view has loaded, the screen has the guide's place table loaded on the shared
// operation queue (again after each reload), so a keystroke's filter query and name ranking run
// in memory.
// Ownership: the children are owned as the tab bar controller's children (and kept here while a
// province hides them); outlets and the saved bar items are shared references.
// Thread contract: main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browse/FiltersDelegate.h"
#include "browse/PlacesRefresh.h"
#include "browse/ProvincesSelectorDelegate.h"
#include "browse/SearchBarView.h"
#include "browse/SearchScheduler.h"
#include "database/Filters.h"
#include "database/IdSet.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewControllerTransitioning.h"

class Restaurants;
class TopDownAnimator;
class FiltersTransitioningDelegate;
class DescubreTableViewController;
class LugaresTableViewController;
class OfertasTableViewController;

class BuscarViewController : public platform::UITabBarController,
                             public platform::UIViewControllerTransitioningDelegate,
                             public platform::UITextFieldDelegate,
                             public FiltersDelegate,
                             public ProvincesSelectorDelegate {
 public:
  BuscarViewController();
  ~BuscarViewController() override;

  // --- The children, from the storyboard (set when the view loads).
  std::shared_ptr<DescubreTableViewController> descubreVC;
  std::shared_ptr<LugaresTableViewController> lugaresVC;
  std::shared_ptr<OfertasTableViewController> ofertasVC;

  // --- The screen's state: the filter button, the applied filters, the search mode.
  const std::shared_ptr<platform::UIBarButtonItem>& filterButton() const { return filterButton_; }
  const std::shared_ptr<Filters>& lastFilters() const { return lastFilters_; }
  const std::shared_ptr<FiltersTransitioningDelegate>& filtersTransitioningDelegate() const {
    return filtersTransitioningDelegate_;
  }
  const std::shared_ptr<SearchBarView>& searchBarView() const { return searchBarView_; }
  bool searchVisible() const { return searchVisible_; }
  const std::string& activeSearch() const { return activeSearch_; }
  bool searchRunning() const { return scheduler_.running(); }
  const std::optional<std::string>& pendingSearch() const { return scheduler_.pending(); }
  const IdSet& searchResults() const { return *searchResults_; }

  // --- Lifecycle.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  platform::UIStatusBarStyle preferredStatusBarStyle() const override {
    return platform::UIStatusBarStyle::lightContent;
  }

  // --- Tabs, titles, province.
  void reloadRestaurants();
  void hideUnavailableTabs();
  void localize();
  void localizeTabs();
  void setupTabs(const std::vector<std::shared_ptr<platform::UIViewController>>& children);
  void setProvinceName(const std::string& name);
  void showMenu();
  void toggleProvinces();
  void didSelectItem(platform::UITabBar& tabBar, platform::UITabBarItem& item) override;
  void showLugares();
  void showDescubre();
  void prepareForSegue(platform::UIStoryboardSegue& segue, const std::any& sender) override;
  std::shared_ptr<platform::UIViewControllerAnimatedTransitioning>
  animationControllerForPresentedController(
      const std::shared_ptr<platform::UIViewController>& presented,
      const std::shared_ptr<platform::UIViewController>& presenting,
      platform::UIViewController* source) override;
  std::shared_ptr<platform::UIViewControllerAnimatedTransitioning>
  animationControllerForDismissedController(
      const std::shared_ptr<platform::UIViewController>& dismissed) override;
  void provinceSelected(std::optional<int64_t> province) override;

  // --- Filters and the refresh.
  void updateFilterButtonColor();
  void filter();
  void filtersChanged(const std::shared_ptr<Filters>& filters) override;
  // The refresh with lastFilters.
  void doSearch();
  void doSearch(const Filters& filters);

  // --- Search mode (BuscarTextSearch.cpp).
  void searchTapped();
  void showSearch();
  void cancelSearch();
  bool shouldChangeCharactersInRange(platform::UITextField& field, platform::NSRange range,
                                     const std::string& replacement) override;
  bool textFieldShouldClear(platform::UITextField& field) override;
  bool textFieldShouldReturn(platform::UITextField& field) override;
  void textFieldChanged(const std::string& text);
  void startSearching(const std::string& text);
  void searchCompleted(IdSet results);

  // Tests hand in a queue that runs the queries as they choose.
  void setSearchQueue(std::shared_ptr<platform::DispatchQueue> queue) {
    searchQueue_ = std::move(queue);
  }

 private:
  std::shared_ptr<platform::UITextField> searchField() const;
  void loadPlaceTable();
  // The list's first refresh, when it waits for the place table (or for its tab to show).
  void showWaitingList();
  // Hands a refresh to the places list.
  void showRefresh(PlacesRefresh refresh, const std::string& search);
  // Tells the places list whether entries are on their way: a text search runs, or the newest
  // refresh is still off the main thread.
  void updateListWaiting();
  // Whether the places list, which the search and the refreshes fill, is on screen (ScreenWork.h).
  std::function<bool()> listOnScreen();
  // What the search and the refreshes fill: the places list's view (ScreenWork.h).
  std::function<const void*()> listFills();
  std::shared_ptr<BuscarViewController> self();

  platform::NSUserDefaults& defaults_;
  const std::shared_ptr<TopDownAnimator> transition_;
  const std::shared_ptr<Restaurants> restDb_;
  const std::shared_ptr<platform::UIBarButtonItem> filterButton_;
  const std::shared_ptr<FiltersTransitioningDelegate> filtersTransitioningDelegate_;
  const std::shared_ptr<Filters> lastFilters_;
  std::shared_ptr<SearchBarView> searchBarView_;
  std::shared_ptr<platform::UIButton> provinceButton_;
  bool searchVisible_ = false;
  bool textChangeQueued_ = false;       // a main-queue task will hand the field's text on
  bool fieldTextUnsearched_ = false;    // an edit came after back: search it when the mode opens
  uint64_t refreshRequest_ = 0;         // the newest refresh asked for
  bool refreshComing_ = false;          // the newest refresh runs off the main thread
  std::optional<Filters> listWaiting_;  // the list's refresh that waits for the place table
  FilterMemo filterMemo_;               // the filter's answer while only the text changes
  std::string activeSearch_;
  std::optional<std::vector<std::shared_ptr<platform::UIBarButtonItem>>> prevRightItems_;
  std::optional<std::vector<std::shared_ptr<platform::UIBarButtonItem>>> prevLeftItems_;
  std::shared_ptr<platform::UIView> prevTitleView_;
  SearchScheduler scheduler_;
  // Shared with the refreshes on workers: a search of one letter finds most of a province, and
  // a copy on the main thread per keystroke would cost more than a frame.
  std::shared_ptr<const IdSet> searchResults_ = std::make_shared<const IdSet>();
  std::shared_ptr<platform::DispatchQueue> searchQueue_;
  std::vector<platform::ObserverToken> observers_;
};
