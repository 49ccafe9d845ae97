/*
 * Runs the browsing screen: a tab controller over the discover, places and offers lists, with a
 * province chooser in the title, a search mode and a filter sheet. Every change that touches the
 * places list (filters, province, search text, a reopened guide, the place table arriving) ends in
 * doSearch. doSearch builds the entries at once when the place table is in, and otherwise off the
 * main thread, where only the newest request's result is shown. Until the table is loaded, the
 * launch's list is held in listWaiting_. It is built when the table arrives or the places tab is
 * chosen. Background work captures copies and answers through the main queue to a weak pointer, so
 * a screen that has gone gets nothing.
 */
#include "browse/BuscarViewController.h"

#include "app/AppDelegate.h"
#include "app/AppKeys.h"
#include "browse/BrowseKeys.h"
#include "browse/DescubreTableViewController.h"
#include "browse/FiltersViewController.h"
#include "browse/LugaresTableViewController.h"
#include "browse/OfertasTableViewController.h"
#include "browse/PlacesRefresh.h"
#include "browse/ProvinceTitle.h"
#include "browse/ProvincesNavigationViewController.h"
#include "core/MainThreadObserver.h"
#include "core/ScreenWork.h"
#include "core/SerialWorkQueue.h"
#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINib.h"
#include "platform/uikit/UIStoryboard.h"
#include "platform/uikit/UIStoryboardSegue.h"
#include "ui/FiltersTransitioningDelegate.h"
#include "ui/Globals.h"
#include "ui/IconFont.h"
#include "ui/OpaqueNavigationBar.h"
#include "ui/SettingNotSaved.h"
#include "ui/TopDownAnimator.h"

using platform::Localization;
using platform::NSAttributes;
using platform::UIControlState;

// The filters object is shared: the filter sheet is handed this same pointer, so it edits the
// filters the screen searches with.
BuscarViewController::BuscarViewController()
    : defaults_(platform::NSUserDefaults::standardUserDefaults()),
      transition_(std::make_shared<TopDownAnimator>()),
      restDb_(Restaurants::shared()),
      filterButton_(std::make_shared<platform::UIBarButtonItem>(
          std::string(IconFont::glyph28), platform::UIBarButtonItemStyle::plain)),
      filtersTransitioningDelegate_(std::make_shared<FiltersTransitioningDelegate>()),
      lastFilters_(std::make_shared<Filters>()),
      searchQueue_(std::make_shared<SerialWorkQueue>()) {}

BuscarViewController::~BuscarViewController() = default;

// Requires the screen to be owned by a shared pointer; the cast is unchecked, so the object must
// be a BuscarViewController.
std::shared_ptr<BuscarViewController> BuscarViewController::self() {
  return std::static_pointer_cast<BuscarViewController>(sharedFromThis());
}

void BuscarViewController::viewDidLoad() {
  UITabBarController::viewDidLoad();
  // The storyboard's left item, when there is one, becomes the menu button: an icon glyph in the
  // icon font that opens the side menu.
  if (auto menu = navigationItem().leftBarButtonItem()) {
    menu->setTitle(std::string(IconFont::glyph11));
    NSAttributes attributes;
    attributes.font = Globals::iconFont();
    menu->setTitleTextAttributes(attributes, UIControlState::normal);
    menu->setTarget(this, &BuscarViewController::showMenu);
  }
  const auto children = viewControllers();
  // The children are taken by position before any tab is hidden; a child of another type gives an
  // empty pointer, and hideUnavailableTabs then leaves that tab out.
  if (children.size() >= 3) {
    descubreVC = std::dynamic_pointer_cast<DescubreTableViewController>(children[0]);
    lugaresVC = std::dynamic_pointer_cast<LugaresTableViewController>(children[1]);
    ofertasVC = std::dynamic_pointer_cast<OfertasTableViewController>(children[2]);
  }
  setupTabs(children);
  loadPlaceTable();
  // The places tab is not on screen yet: without the place table its list would cost a scan of
  // the guide on the main thread at launch, so it waits for the table (or for its tab).
  if (restDb_->hasPlaceTable()) {
    doSearch(Filters());
  } else {
    // Empty filters wait here; showWaitingList builds them once the table is loaded or the places
    // tab is chosen, whichever comes first, and any doSearch in between clears them.
    listWaiting_ = Filters();
  }
  hideUnavailableTabs();

  provinceButton_ =
      std::make_shared<platform::UIButton>(platform::CGRect{}, platform::UIButtonType::system);
  provinceButton_->setAdjustsImageWhenHighlighted(true);
  provinceButton_->addTarget(this, &BuscarViewController::toggleProvinces,
                             platform::UIControlEvents::touchUpInside);
  auto* nav = navigationController();
  // Without a navigation controller the screen gets no province button, no search bar, no
  // observers and no first localization.
  if (!nav) return;
  const platform::CGRect bar = nav->navigationBar().frame();
  // The button spans the whole bar at its origin: a 375 by 44 bar gives a 375 by 44 button.
  provinceButton_->setFrame(platform::CGRect::make(0, 0, bar.width(), bar.height()));
  navigationItem().setTitleView(provinceButton_);

  if (auto nib = platform::UINib::nibWithName("SearchBarView")) {
    auto top = nib->instantiateWithOwner(this);
    // The nib's first top-level object is taken as the search bar; when it is another type,
    // searchBarView_ becomes empty and searchField() gives null.
    if (!top.empty()) searchBarView_ = std::dynamic_pointer_cast<SearchBarView>(top.front());
  }
  if (auto field = searchField()) field->setDelegate(this);

  // This runs after hideUnavailableTabs, so only the places lists still among the tabs are set up:
  // view loaded at once, fewer-filters control hidden, call as the only swipe action.
  for (auto& child : viewControllers()) {
    if (auto list = std::dynamic_pointer_cast<LugaresTableViewController>(child)) {
      list->loadViewIfNeeded();
      list->hideFewerFilters();
      list->swipeButtons = {SwipeButtonType::call};
    }
  }

  observers_.push_back(observeOnMain(Localization::kLanguageChangeNotification, *this,
                                     &BuscarViewController::localize));
  observers_.push_back(observeOnMain(appkeys::kReloadRestaurantsNotification, *this,
                                     &BuscarViewController::reloadRestaurants));
  observers_.push_back(observeOnMain(appkeys::kMyPlacesExploreNotification, *this,
                                     &BuscarViewController::showDescubre));
  // The place table is loaded again before the refresh, so reloadRestaurants' doSearch uses the
  // table when it is in and otherwise builds the list off the main thread.
  observers_.push_back(observeOnMain(
      browsekeys::kRestaurantsDidReload, *this,
      [](BuscarViewController& screen) {
        screen.loadPlaceTable();
        screen.reloadRestaurants();
      },
      Delivery::queued));
  // Sets the province and tab titles now; later the name changes on a language change or a chosen
  // province.
  localize();
}

void BuscarViewController::loadPlaceTable() {
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // While the places list is on screen waiting for the table, its rows are on their way: the
  // load is work an answer waits for until the list's refresh takes over.
  auto work = ScreenWork::begin(
      ScreenWork::kPlaces,
      [weak] {
        // The work counts only while the screen is alive, a list is waiting and the places list is
        // on screen; once doSearch clears listWaiting_, that refresh's own work takes over.
        auto screen = std::dynamic_pointer_cast<BuscarViewController>(weak.lock());
        return screen && screen->listWaiting_ && screen->lugaresVC &&
               screen->lugaresVC->isOnScreen();
      },
      listFills());
  // The work handle rides in the operation and then in the main-queue task's capture, so it is
  // held until showWaitingList has run.
  sharedOperationQueue().addOperation([restaurants = restDb_, weak, work = std::move(work)] {
    restaurants->loadPlaceTable();
    platform::mainQueue().async([weak, work] {
      if (auto screen = std::dynamic_pointer_cast<BuscarViewController>(weak.lock()))
        screen->showWaitingList();
    });
  });
}

void BuscarViewController::showWaitingList() {
  // Nothing waits once any doSearch has run, so a later table load or tab change does not refresh
  // again.
  if (!listWaiting_) return;
  // The filters are moved into a local first because doSearch resets listWaiting_, which would
  // destroy filters passed by reference into it.
  const Filters filters = std::move(*listWaiting_);
  doSearch(filters);
}

void BuscarViewController::viewWillAppear(bool animated) {
  UITabBarController::viewWillAppear(animated);
  showOpaqueNavigationBar(*this);
}

void BuscarViewController::viewWillDisappear(bool animated) {
  UITabBarController::viewWillDisappear(animated);
  // In the search mode the field gives up the keyboard as the screen leaves.
  if (!searchVisible_) return;
  if (auto field = searchField()) field->resignFirstResponder();
}

// --- Tabs and titles -------------------------------------------------------------------------

void BuscarViewController::reloadRestaurants() {
  // A reload during the search mode keeps the filters the mode applies.
  doSearch(searchVisible_ ? *lastFilters_ : Filters());
  // The tabs are chosen again after the refresh, since provinceSelected posts the reload after the
  // province changed.
  hideUnavailableTabs();
}

void BuscarViewController::hideUnavailableTabs() {
  // Places is kept whenever present; discover and offers only when the current province has promos
  // or offers. Example: offers but no promos gives two tabs with the bar shown; neither gives one
  // tab and a hidden bar.
  const int64_t province = defaults_.integerForKey(browsekeys::kProvince);
  std::vector<std::shared_ptr<platform::UIViewController>> children;
  if (descubreVC && restDb_->provinceHasPromos(province)) children.push_back(descubreVC);
  if (lugaresVC) children.push_back(lugaresVC);
  if (ofertasVC && restDb_->provinceHasOffers(province)) children.push_back(ofertasVC);
  tabBar().setHidden(children.size() == 1);
  setViewControllers(children, false);
  localizeTabs();
}

void BuscarViewController::localize() {
  setProvinceName(provinceDisplayName(*restDb_, defaults_.integerForKey(browsekeys::kProvince)));
  localizeTabs();
}

void BuscarViewController::localizeTabs() {
  const Localization& l = Localization::shared();
  for (auto& child : viewControllers()) {
    // A tab is recognised by its controller's type, not its position, since hidden tabs shift the
    // positions.
    if (std::dynamic_pointer_cast<DescubreTableViewController>(child)) {
      child->tabBarItem().setTitle(l.localized("search_discover"));
    } else if (std::dynamic_pointer_cast<LugaresTableViewController>(child)) {
      child->tabBarItem().setTitle(l.localized("search_places"));
    } else if (std::dynamic_pointer_cast<OfertasTableViewController>(child)) {
      child->tabBarItem().setTitle(l.localized("search_offers"));
    }
  }
}

void BuscarViewController::setupTabs(
    const std::vector<std::shared_ptr<platform::UIViewController>>& children) {
  NSAttributes selected;
  selected.font = Globals::semiboldFont();
  selected.foregroundColor = Globals::colourWhite();
  NSAttributes normal;
  normal.font = Globals::semiboldFont();
  normal.foregroundColor = Globals::colour5e190b();
  for (const auto& child : children) {
    platform::UITabBarItem& item = child->tabBarItem();
    item.setTitleTextAttributes(selected, UIControlState::selected);
    item.setTitleTextAttributes(normal, UIControlState::normal);
    // Selected and normal titles share the semibold font and differ only in colour; every title is
    // moved 14 points up.
    item.setTitlePositionAdjustment({0, -14});
  }
}

void BuscarViewController::setProvinceName(const std::string& name) {
  // The button is kept apart from the title view: during the search mode the search bar holds
  // the title's place and the button waits in prevTitleView.
  if (provinceButton_) setProvinceTitle(*provinceButton_, name, IconFont::glyph13);
}

void BuscarViewController::showMenu() {
  // With no app delegate yet, the tap does nothing.
  if (auto delegate = appDelegate()) delegate->showSideMenu(true);
}

void BuscarViewController::didSelectItem(platform::UITabBar& bar, platform::UITabBarItem& item) {
  const auto& items = bar.items();
  // The tapped item is found by identity and its index used in viewControllers(): the places tab
  // builds a waiting list, any other tab ends the search mode; an index past the children does
  // nothing.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].get() != &item) continue;
    const auto children = viewControllers();
    if (i >= children.size()) return;
    if (std::dynamic_pointer_cast<LugaresTableViewController>(children[i])) {
      showWaitingList();
    } else {
      cancelSearch();
    }
    return;
  }
}

void BuscarViewController::showLugares() {
  showWaitingList();
  for (auto& child : viewControllers()) {
    if (std::dynamic_pointer_cast<LugaresTableViewController>(child)) {
      setSelectedViewController(child.get());
      return;
    }
  }
}

// Does nothing when the discover tab is hidden for the current province, since hidden tabs are not
// among the children.
void BuscarViewController::showDescubre() {
  for (auto& child : viewControllers()) {
    if (std::dynamic_pointer_cast<DescubreTableViewController>(child)) {
      setSelectedViewController(child.get());
      return;
    }
  }
}

// --- Province chooser ------------------------------------------------------------------------

void BuscarViewController::toggleProvinces() {
  performSegueWithIdentifier("present-provinces", std::any(sharedFromThis()));
}

void BuscarViewController::prepareForSegue(platform::UIStoryboardSegue& segue, const std::any&) {
  if (segue.identifier() != "present-provinces") return;
  // The screen becomes the chooser's delegate and its transitioning delegate, so the two
  // animationController methods below supply its animation.
  auto chooser = segue.destinationAs<ProvincesNavigationViewController>();
  if (!chooser) return;
  auto me = self();
  chooser->provincesDelegate = me;
  chooser->setTransitioningDelegate(
      std::static_pointer_cast<platform::UIViewControllerTransitioningDelegate>(me));
}

std::shared_ptr<platform::UIViewControllerAnimatedTransitioning>
BuscarViewController::animationControllerForPresentedController(
    const std::shared_ptr<platform::UIViewController>&,
    const std::shared_ptr<platform::UIViewController>&, platform::UIViewController*) {
  // One animator serves both directions; the flag set just before it is returned tells it which
  // one runs.
  transition_->setPresenting(true);
  return transition_;
}

std::shared_ptr<platform::UIViewControllerAnimatedTransitioning>
BuscarViewController::animationControllerForDismissedController(
    const std::shared_ptr<platform::UIViewController>&) {
  transition_->setPresenting(false);
  return transition_;
}

void BuscarViewController::provinceSelected(std::optional<int64_t> province) {
  // An empty province leaves the name and filters as they are, but the reload and the dismissal
  // still happen; the name is read back from the defaults, which the chooser writes.
  if (province) {
    setProvinceName(provinceDisplayName(*restDb_, defaults_.integerForKey(browsekeys::kProvince)));
    // The municipality filters are emptied and the filters stored again; the store's result is not
    // told here, unlike in filtersChanged.
    lastFilters_->municipalities.clear();
    defaults_.setObject(browsekeys::kFilters, platform::PlistValue(lastFilters_->asDictionary()));
  }
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // The notification is posted on a later main-queue turn even when the screen has gone; this
  // screen's observer receives it too and runs reloadRestaurants.
  platform::mainQueue().async([weak] {
    platform::NSNotificationCenter::defaultCenter().post(appkeys::kReloadRestaurantsNotification);
    if (auto screen = std::dynamic_pointer_cast<BuscarViewController>(weak.lock()))
      screen->dismissViewControllerAnimated(true);
  });
}

// --- Filters and the refresh -----------------------------------------------------------------

void BuscarViewController::updateFilterButtonColor() {
  // White while no filter is set, the highlight colour once any is.
  filterButton_->setTintColor(lastFilters_->isEmpty() ? Globals::colourWhite()
                                                      : Globals::colour94cf3c());
}

void BuscarViewController::filter() {
  auto board = platform::UIStoryboard::storyboardWithName(FiltersViewController::kStoryboard);
  auto sheet =
      board ? board->instantiate<FiltersViewController>(FiltersViewController::kScene) : nullptr;
  // A missing storyboard or scene leaves the sheet unshown.
  if (!sheet) return;
  sheet->setModalPresentationStyle(platform::UIModalPresentationStyle::custom);
  sheet->setTransitioningDelegate(filtersTransitioningDelegate_);
  sheet->filtersDelegate = self();
  // The sheet gets the screen's own filters object, not a copy, and the keyboard is put away
  // before the sheet is presented.
  sheet->filters = lastFilters_;
  if (auto field = searchField()) field->resignFirstResponder();
  presentViewController(sheet, true);
}

// A failed store is told to the person, while the list still follows the filters.
void BuscarViewController::filtersChanged(const std::shared_ptr<Filters>& filters) {
  // The list follows the filters at once; kept for later only when the settings take them.
  setting_not_saved::tell(
      *this,
      defaults_.setObject(browsekeys::kFilters, platform::PlistValue(filters->asDictionary())));
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // The refresh runs on a later main-queue turn; the captured pointer keeps the filters alive
  // until then.
  platform::mainQueue().async([weak, filters] {
    if (auto screen = std::dynamic_pointer_cast<BuscarViewController>(weak.lock()))
      screen->doSearch(*filters);
  });
  updateFilterButtonColor();
}

void BuscarViewController::doSearch() {
  doSearch(*lastFilters_);
}

void BuscarViewController::doSearch(const Filters& filters) {
  // Clearing listWaiting_ first means a deferred launch list is never shown over this newer one.
  listWaiting_.reset();  // this refresh is the newer one
  // Each refresh takes a number, and an off-main result is shown only if no refresh was asked for
  // after it. Example: requests 4 and 5 both go off the main thread; when 4's result arrives
  // refreshRequest_ is 5, so it is dropped.
  const uint64_t request = ++refreshRequest_;
  const int64_t province = defaults_.integerForKey(browsekeys::kProvince);
  const bool showClosed = defaults_.boolForKey(appkeys::kShowClosedPlaces);
  if (restDb_->hasPlaceTable()) {
    // With the place table in, the entries are built at once on the main thread, with the filter
    // memo kept between refreshes.
    showRefresh(refreshPlaces(*restDb_, filters, province, showClosed, activeSearch_,
                              *searchResults_, &filterMemo_),
                activeSearch_);
    refreshComing_ = false;  // a refresh still off the main thread is an older one
    updateListWaiting();
    return;
  }
  // Before the place table is in, the filter statement reads the guide: off the main thread,
  // and only the newest refresh asked for is shown. The list waits for it meanwhile.
  refreshComing_ = true;
  updateListWaiting();
  std::weak_ptr<platform::UIResponder> weak = weak_from_this();
  // The operation captures copies of all it reads, the search results by their shared pointer, and
  // no filter memo.
  sharedOperationQueue().addOperation(
      [weak, restaurants = restDb_, filters, province, showClosed, search = activeSearch_,
       results = searchResults_, request,
       work = ScreenWork::begin(ScreenWork::kPlaces, listOnScreen(), listFills())] {
        PlacesRefresh refresh =
            refreshPlaces(*restaurants, filters, province, showClosed, search, *results);
        platform::mainQueue().async(
            [weak, work, refresh = std::move(refresh), search, request]() mutable {
              auto screen = std::dynamic_pointer_cast<BuscarViewController>(weak.lock());
              if (!screen || screen->refreshRequest_ != request) return;
              screen->refreshComing_ = false;
              screen->showRefresh(std::move(refresh), search);
              screen->updateListWaiting();
            });
      });
}

std::function<bool()> BuscarViewController::listOnScreen() {
  // Without a places list, the work counts as never on screen.
  return lugaresVC ? lugaresVC->onScreen() : std::function<bool()>([] { return false; });
}

std::function<const void*()> BuscarViewController::listFills() {
  return lugaresVC ? lugaresVC->fills() : std::function<const void*()>();
}

void BuscarViewController::updateListWaiting() {
  // The list waits while a text query runs or an off-main refresh is due.
  if (lugaresVC) lugaresVC->setEntriesComing(scheduler_.running() || refreshComing_);
}

void BuscarViewController::showRefresh(PlacesRefresh refresh, const std::string& search) {
  std::vector<std::shared_ptr<LugaresTableViewController>> lists;
  for (auto& child : viewControllers()) {
    if (auto list = std::dynamic_pointer_cast<LugaresTableViewController>(child))
      lists.push_back(std::move(list));
  }
  // All but the last list get a copy, so the move must come last: with two lists the first copies
  // the identifiers and the second takes them.
  for (size_t i = 0; i < lists.size(); ++i) {
    // The identifiers run to most of a province: the last list takes them without a copy.
    lists[i]->setEntries(i + 1 == lists.size() ? std::move(refresh.ids) : refresh.ids, true,
                         search);
    if (refresh.showFewerFilters) {
      lists[i]->showFewerFilters();
    } else {
      lists[i]->hideFewerFilters();
    }
  }
}
