#include "browse/BuscarViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "BrowseFixture.h"
#include "app/AppKeys.h"
#include "browse/BrowseKeys.h"
#include "browse/DescubreTableViewController.h"
#include "browse/FiltersViewController.h"
#include "browse/OfertasTableViewController.h"
#include "browse/ProvincesNavigationViewController.h"
#include "browse/ProvincesTableViewController.h"
#include "core/ScreenWork.h"
#include "database/Restaurants.h"
#include "platform/device/ScreenDump.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/WorkUnderWay.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UserInput.h"
#include "support/TempDir.h"
#include "ui/FiltersTransitioningDelegate.h"
#include "ui/Globals.h"
#include "ui/TopDownAnimator.h"

namespace {

using platform::NSUserDefaults;
using platform::UserInput;

// Province 3 "Cienfuegos" has no places.
guide::GuideDescription searchGuide() {
  auto d = test::browseGuide();
  d.states.push_back({3, "Cienfuegos"});
  d.counties.push_back({30, 3, "Centro"});
  return d;
}

class SearchScreenTest : public test::BrowseTest {
 protected:
  void open(const guide::GuideDescription& d = searchGuide(), int64_t province = 1) {
    writeGuide(d);
    defaults().setInteger(browsekeys::kProvince, province);
    screen_ = instantiate<BuscarViewController>("Buscar", "search-view-controller");
    ASSERT_TRUE(screen_);
    nav_ = showInNavigation(screen_);
    finishWork();
  }
  static NSUserDefaults& defaults() { return NSUserDefaults::standardUserDefaults(); }
  // Lets every held query run, and what each hands back, until nothing is left to do.
  static void settleHeld(test::HeldQueue& queue) {
    finishWork();
    while (queue.size() > 0) {
      queue.runAll();
      finishWork();
    }
    platform::advance(1);
    finishWork();
  }

  LugaresTableViewController& places() { return *screen_->lugaresVC; }
  std::string shown() { return sectionsText(places().sections()); }
  bool hintShown() { return !places().fewerFilters.lock()->isHidden(); }
  platform::UITextField& field() { return *screen_->searchBarView()->textField.lock(); }
  std::string title() {
    auto view = screen_->navigationItem().titleView();
    auto button = std::dynamic_pointer_cast<platform::UIButton>(view);
    return button ? button->currentAttributedTitle()->string() : "(search bar)";
  }
  std::vector<std::string> tabs() {
    std::vector<std::string> out;
    for (auto& child : screen_->viewControllers())
      out.push_back(child->tabBarItem().title().value_or(""));
    return out;
  }
  void storeFilters(std::set<int64_t> cuisines, std::set<int64_t> municipalities = {}) {
    Filters f;
    f.cuisines = std::move(cuisines);
    f.municipalities = std::move(municipalities);
    defaults().setObject(browsekeys::kFilters, platform::PlistValue(f.asDictionary()));
  }
  void type(const std::string& text) {
    UserInput::typeText(field(), text);
    finishWork();
  }

  std::shared_ptr<BuscarViewController> screen_;
  std::shared_ptr<platform::UINavigationController> nav_;
};

TEST_F(SearchScreenTest, ShowsTheTabsOfTheProvincesContentInTheirOrder) {
  struct Case {
    bool promos, offers;
    std::vector<std::string> tabs;
    bool tabBarHidden;
  };
  const Case cases[] = {
      {true, true, {"Discover", "Places", "Offers"}, false},
      {true, false, {"Discover", "Places"}, false},
      {false, true, {"Places", "Offers"}, false},
      {false, false, {"Places"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.promos) + std::to_string(c.offers));
    startOver();
    auto d = searchGuide();
    if (c.promos) d.restaurants_promoted = {{1, 100, "2099-12-31", std::nullopt}};
    if (c.offers) {
      guide::Offer offer;
      offer.id = 1;
      offer.restaurant_id = 100;
      offer.name = "Dos por uno";
      offer.valid_from = "2017-01-01";
      offer.valid_to = "2099-12-31";
      d.offers = {offer};
    }
    open(d);
    EXPECT_EQ(tabs(), c.tabs);
    EXPECT_EQ(screen_->tabBar().isHidden(), c.tabBarHidden);
    auto attributes =
        places().tabBarItem().titleTextAttributesForState(platform::UIControlState::normal);
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->foregroundColor, Globals::colour5e190b());
    EXPECT_EQ(places().tabBarItem().titlePositionAdjustment().vertical, -14);
    finishWork();
    window_.reset();
  }
}

TEST_F(SearchScreenTest, TitlesItselfWithTheProvinceAndListsItsPlacesInService) {
  open();
  EXPECT_EQ(title(), "HavanaK");
  auto button =
      std::dynamic_pointer_cast<platform::UIButton>(screen_->navigationItem().titleView());
  const auto normal = *button->attributedTitleForState(platform::UIControlState::normal);
  EXPECT_EQ(normal.runs().size(), 2u);
  EXPECT_EQ(normal.runs()[1].text, "K");
  EXPECT_EQ(normal.runs()[1].attributes.font, Globals::iconFont());
  EXPECT_EQ(normal.runs()[0].attributes.font, Globals::lightFont());
  EXPECT_EQ(button->attributedTitleForState(platform::UIControlState::highlighted)
                ->runs()[0]
                .attributes.foregroundColor,
            platform::UIColor::colorWithRed(1, 1, 1, 0.5));
  EXPECT_EQ(nav_->navigationBar().barTintColor(), Globals::colourD95b43());
  EXPECT_FALSE(nav_->navigationBar().isTranslucent());
  EXPECT_EQ(places().swipeButtons, (std::vector<SwipeButtonType>{SwipeButtonType::call}));
  // Café Pepito (104) is out of service.
  EXPECT_EQ(shown(), "#: 103 | A: 106 | C: 105 100 | L: 101");
  defaults().setBool(appkeys::kShowClosedPlaces, true);
  platform::NSNotificationCenter::defaultCenter().post(appkeys::kReloadRestaurantsNotification);
  finishWork();
  EXPECT_EQ(shown(), "#: 103 | A: 106 | C: 104 105 100 | L: 101");
  EXPECT_FALSE(hintShown());
}

// At launch the places list waits for the place table, read in the background, rather than
// scan the guide on the main thread; a person who opens its tab first has it asked for then.
TEST_F(SearchScreenTest, ThePlacesListShowsWhenItsTabOpensBeforeThePlaceTableArrives) {
  auto d = searchGuide();
  d.restaurants_promoted = {{1, 100, "2099-12-31", std::nullopt}};
  writeGuide(d);
  defaults().setInteger(browsekeys::kProvince, 1);
  screen_ = instantiate<BuscarViewController>("Buscar", "search-view-controller");
  ASSERT_TRUE(screen_);
  nav_ = showInNavigation(screen_);
  ASSERT_EQ(tabs(), (std::vector<std::string>{"Discover", "Places"}));
  // No main-queue task has run: the table's arrival is not announced yet.
  UserInput::tapTab(*screen_, 1);
  finishWork();
  EXPECT_EQ(shown(), "#: 103 | A: 106 | C: 105 100 | L: 101");
}

// A places list on screen from the start (no Discover tab) waits for the place table: its rows
// are on their way from then on, work that a person's answer waits for, and not only once the
// table has come and the list's refresh starts.
TEST_F(SearchScreenTest, APlacesListWaitingForThePlaceTableHasItsRowsOnTheirWay) {
  writeGuide(searchGuide());
  defaults().setInteger(browsekeys::kProvince, 1);
  screen_ = instantiate<BuscarViewController>("Buscar", "search-view-controller");
  ASSERT_TRUE(screen_);
  nav_ = std::make_shared<platform::UINavigationController>(screen_);
  window_ = testing_support::showInWindow(nav_);
  ASSERT_TRUE(places().isOnScreen());
  // No main-queue task has run: however far the table's reading has gone, the list has no rows
  // yet, and they count as coming.
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(platform::workAwaited(ScreenWork::kPlaces), 1u);
  finishWork();
  EXPECT_EQ(shown(), "#: 103 | A: 106 | C: 105 100 | L: 101");
  EXPECT_EQ(platform::workAwaited(ScreenWork::kPlaces), 0u);
}

TEST_F(SearchScreenTest, AProvinceMissingOrWithoutPlacesShowsAnEmptyList) {
  for (int64_t province : {3, 77}) {
    SCOPED_TRACE(province);
    startOver();
    open(searchGuide(), province);
    EXPECT_EQ(shown(), "");
    EXPECT_FALSE(hintShown());
    EXPECT_EQ(tabs(), (std::vector<std::string>{"Places"}));
    if (province == 77) {
      EXPECT_EQ(title(), "(invalid province)K");
    }
    window_.reset();
  }
}

TEST_F(SearchScreenTest, TheSearchModeAppliesTheStoredFiltersAndTheHintFollowsTheAppliedOnes) {
  open();
  storeFilters({3});
  UserInput::tapBarButtonItem(*screen_, *screen_->navigationItem().rightBarButtonItem());
  finishWork();
  EXPECT_TRUE(screen_->searchVisible());
  EXPECT_EQ(title(), "(search bar)");
  EXPECT_TRUE(field().isFirstResponder());
  EXPECT_EQ(screen_->filterButton()->tintColor(), Globals::colour94cf3c());
  EXPECT_EQ(shown(), "A: 106 | L: 101");
  // Filters that leave nothing: the hint shows.
  storeFilters({3}, {20});  // Matanzas' municipality with the current province's cuisine
  UserInput::tapBarButtonItem(*screen_, *screen_->navigationItem().leftBarButtonItem());  // cancel
  screen_->searchTapped();
  finishWork();
  EXPECT_EQ(shown(), "");
  EXPECT_TRUE(hintShown());
  // Browsing applies no filters: an empty province shows no hint, whatever lastFilters holds.
  screen_->cancelSearch();
  defaults().setInteger(browsekeys::kProvince, 3);
  platform::NSNotificationCenter::defaultCenter().post(appkeys::kReloadRestaurantsNotification);
  finishWork();
  EXPECT_FALSE(screen_->lastFilters()->isEmpty());
  EXPECT_EQ(shown(), "");
  EXPECT_FALSE(hintShown());
}

TEST_F(SearchScreenTest, AReloadDuringTheSearchModeKeepsItsFilters) {
  open();
  storeFilters({3});
  screen_->searchTapped();
  finishWork();
  EXPECT_EQ(shown(), "A: 106 | L: 101");
  platform::NSNotificationCenter::defaultCenter().post(appkeys::kReloadRestaurantsNotification);
  finishWork();
  EXPECT_EQ(shown(), "A: 106 | L: 101");
  screen_->cancelSearch();
  finishWork();
  EXPECT_EQ(shown(), "#: 103 | A: 106 | C: 105 100 | L: 101");
}

TEST_F(SearchScreenTest, TypingRunsOneQueryAtATimeAndEndsOnTheNewestText) {
  open();
  auto queue = std::make_shared<test::HeldQueue>();
  screen_->setSearchQueue(queue);
  screen_->searchTapped();
  type("c");
  EXPECT_EQ(queue->size(), 1u);  // the query for "c"
  EXPECT_TRUE(screen_->searchRunning());
  type("as");
  EXPECT_EQ(screen_->activeSearch(), "cas");
  EXPECT_EQ(screen_->pendingSearch(), "cas");  // "ca" was never queried
  EXPECT_EQ(queue->size(), 1u);
  queue->runOldest();  // "c" finishes; "cas" starts
  finishWork();
  EXPECT_EQ(queue->size(), 1u);
  EXPECT_EQ(screen_->pendingSearch(), std::nullopt);
  queue->runOldest();
  finishWork();
  EXPECT_FALSE(screen_->searchRunning());
  EXPECT_EQ(shown(), "C: 105 100");
  // Deleting the whole text at once queries nothing and shows every place again.
  field().userReplace({0, 3}, "");
  finishWork();
  EXPECT_EQ(queue->size(), 0u);
  EXPECT_EQ(shown(), "#: 103 | A: 106 | C: 105 100 | L: 101");
}

TEST_F(SearchScreenTest, AQueryLateByMoreThanAMomentShowsTheListLoadingNotTheEarlierList) {
  open();
  auto queue = std::make_shared<test::HeldQueue>();
  screen_->setSearchQueue(queue);
  screen_->searchTapped();
  finishWork();
  ASSERT_EQ(shown(), "#: 103 | A: 106 | C: 105 100 | L: 101");
  type("casa");
  // The query is work the screen waits for until its results are on screen.
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kSearch), 1u);
  EXPECT_FALSE(places().showsLoading());
  platform::advance(ListLoading::kDelay);
  EXPECT_TRUE(places().showsLoading());
  EXPECT_EQ(places().tableView().numberOfSections(), 0);
  queue->runAll();
  finishWork();
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kSearch), 0u);
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kPlaces), 0u);
  EXPECT_FALSE(places().showsLoading());
  EXPECT_EQ(shown(), "C: 105 100");
  EXPECT_EQ(places().tableView().numberOfSections(), 1);
}

TEST_F(SearchScreenTest, TextWithQuotesBracketsOrOperatorsFindsWhatItsWordsFind) {
  open();
  screen_->searchTapped();
  auto found = [&](const std::string& text) {
    field().setText("");
    type(text);
    std::vector<int64_t> ids;
    for (const Section& section : places().sections())
      ids.insert(ids.end(), section.ids.begin(), section.ids.end());
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  EXPECT_EQ(found("casa"), (std::vector<int64_t>{100, 105}));
  const std::pair<const char*, const char*> cases[] = {
      {"\"casa", "casa"},
      {"(casa)", "casa"},
      {"-casa", "casa"},
      {"casa*", "casa"},
      {"casa OR", "casa or"},
      {"<b>casa</b>", "b casa b"},
      {"'; DROP TABLE restaurants; --", "drop table restaurants"},
  };
  for (const auto& [typed, words] : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(found(typed), found(words));
  }
  EXPECT_EQ(found("zzz"), std::vector<int64_t>{});
  EXPECT_FALSE(hintShown());  // no filter applied
}

TEST_F(SearchScreenTest, ClearButtonReturnKeyAndCancelKeepTheirParts) {
  open();
  screen_->searchTapped();
  type("pepe");
  EXPECT_EQ(shown(), "C: 100");
  UserInput::clearText(field());
  finishWork();
  EXPECT_EQ(screen_->activeSearch(), "");
  EXPECT_EQ(shown(), "#: 103 | A: 106 | C: 105 100 | L: 101");
  type("pepe");
  UserInput::pressReturn(field());
  EXPECT_FALSE(field().isFirstResponder());
  EXPECT_TRUE(screen_->searchVisible());
  // Cancelling keeps the text; opening the mode again restricts the list at once.
  screen_->cancelSearch();
  finishWork();
  EXPECT_EQ(title(), "HavanaK");
  EXPECT_EQ(screen_->navigationItem().leftBarButtonItem()->title(), "F");
  EXPECT_EQ(shown(), "#: 103 | A: 106 | C: 105 100 | L: 101");
  screen_->searchTapped();
  finishWork();
  EXPECT_EQ(field().text(), "pepe");
  EXPECT_EQ(shown(), "C: 100");
}

TEST_F(SearchScreenTest, AQueryThatEndsAfterTheSearchModeLeavesTheBrowsingListUnfiltered) {
  open();
  auto queue = std::make_shared<test::HeldQueue>();
  screen_->setSearchQueue(queue);
  storeFilters({3});
  screen_->searchTapped();
  type("casa");
  screen_->cancelSearch();
  finishWork();
  while (queue->size() > 0) {  // "c", then the waiting "casa"
    queue->runAll();
    finishWork();
  }
  EXPECT_FALSE(screen_->searchRunning());
  EXPECT_EQ(screen_->searchResults(), (IdSet{100, 105}));
  EXPECT_EQ(shown(), "#: 103 | A: 106 | C: 105 100 | L: 101");
}

// An edit whose main-queue step runs only after back (a person typing or clearing fast, then
// tapping back at once) leaves the browsing list as back left it: every place, with no text, no
// filters and no query. The field keeps the text, which counts once the search mode opens again:
// the list then shows what that text finds, not what an earlier text found.
TEST_F(SearchScreenTest, AnEditThatReachesTheScreenOnlyAfterBackLeavesTheBrowsingListAlone) {
  struct Case {
    const char* name;
    std::set<int64_t> cuisines;  // the stored filters
    std::string before;          // typed and searched while the mode is open
    std::function<void(platform::UITextField&)> edit;
    std::string reopened;  // the list once the mode opens again and its query has run
  };
  const Case cases[] = {
      {"typed",
       {},
       "",
       [](platform::UITextField& f) {
         f.userReplace({0, 0}, "caf");
       },
       ""},
      {"typed over an earlier text",
       {},
       "pe",
       [](platform::UITextField& f) {
         f.userReplace({0, 2}, "casa");
       },
       "C: 105 100"},
      {"deleted",
       {3},
       "casa",
       [](platform::UITextField& f) {
         f.userReplace({0, 4}, "");
       },
       "A: 106 | L: 101"},
      {"cleared", {3}, "casa", [](platform::UITextField& f) { f.userClear(); }, "A: 106 | L: 101"},
  };
  const std::string every = "#: 103 | A: 106 | C: 105 100 | L: 101";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startOver();
    open();
    storeFilters(c.cuisines);
    auto queue = std::make_shared<test::HeldQueue>();
    screen_->setSearchQueue(queue);
    screen_->searchTapped();
    finishWork();
    if (!c.before.empty()) {
      type(c.before);
      queue->runAll();
      finishWork();
    }
    c.edit(field());  // its main-queue step has not run yet
    const std::string text = field().text();
    screen_->cancelSearch();
    finishWork();
    while (queue->size() > 0) {
      queue->runAll();
      finishWork();
    }
    EXPECT_EQ(screen_->activeSearch(), "");
    EXPECT_FALSE(screen_->searchRunning());
    EXPECT_EQ(shown(), every);
    EXPECT_FALSE(hintShown());
    EXPECT_EQ(title(), "HavanaK");

    screen_->searchTapped();
    finishWork();
    while (queue->size() > 0) {
      queue->runAll();
      finishWork();
    }
    EXPECT_EQ(field().text(), text);
    EXPECT_EQ(screen_->activeSearch(), text);
    EXPECT_EQ(shown(), c.reopened);
    window_.reset();
  }
}

TEST_F(SearchScreenTest, ALanguageChangeDuringTheSearchModeKeepsItWorking) {
  open();
  screen_->searchTapped();
  Restaurants::shared()->setLang("es");  // as the settings screen does
  platform::Localization::shared().setCurrentLanguage("es");
  finishWork();
  EXPECT_EQ(title(), "(search bar)");
  EXPECT_EQ(tabs(), (std::vector<std::string>{"Lugares"}));
  type("pepe");
  EXPECT_EQ(shown(), "C: 100");
  screen_->cancelSearch();
  EXPECT_EQ(title(), "La HabanaK");
}

TEST_F(SearchScreenTest, ChoosingAProvinceRenamesResetsItsMunicipalitiesAndReloads) {
  open();
  storeFilters({3}, {10});
  screen_->searchTapped();
  screen_->cancelSearch();
  screen_->toggleProvinces();
  platform::advance(1);
  auto chooser = std::dynamic_pointer_cast<ProvincesNavigationViewController>(
      screen_->presentedViewController());
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser->provincesDelegate, screen_);
  auto table =
      std::dynamic_pointer_cast<ProvincesTableViewController>(chooser->topViewController());
  UserInput::tapRow(table->tableView(), {0, 2});  // Matanzas
  EXPECT_EQ(title(), "MatanzasK");                // at once
  Filters stored;
  stored.setFromDictionary(*defaults().dictionaryForKey(browsekeys::kFilters));
  EXPECT_TRUE(stored.municipalities.empty());
  EXPECT_EQ(stored.cuisines, (std::set<int64_t>{3}));
  finishWork();
  platform::advance(1);
  EXPECT_EQ(screen_->presentedViewController(), nullptr);
  EXPECT_EQ(shown(), "E: 102");
}

// The provinces of the chooser's rows, as the screen shows them.
std::vector<std::string> chooserRows(platform::UIWindow& window) {
  const std::string dump = platform::dumpScreen(window);
  const size_t chooser = dump.find("screen ProvincesTableViewController");
  if (chooser == std::string::npos) return {"(no chooser)"};
  std::vector<std::string> rows;
  for (size_t at = dump.find("row [0,", chooser); at != std::string::npos;
       at = dump.find("row [0,", at + 1)) {
    const size_t name = dump.find('"', at) + 1;
    rows.push_back(dump.substr(name, dump.find('"', name) - name));
  }
  return rows;
}

// The chooser opened right after the search mode lists every province, as the screen shows it
// once it has slid in and after, whatever comes first: its load and slide, or the work the
// search screen still has under way (a query typed just before back, whose results and list
// refresh come later; the typed text that reaches the search only after back), or a reload of
// the guide (on another thread as it opens, or once it shows).
TEST_F(SearchScreenTest, TheChooserListsEveryProvinceWhateverTheSearchDoesMeanwhile) {
  enum class Query { endsAfterTheSlide, endsDuringTheSlide, textReachesItAfterBack };
  enum class Reload { none, asItOpens, onceItShows };
  struct Case {
    const char* name;
    Query query;
    Reload reload;
  };
  const Case cases[] = {
      {"results after the slide", Query::endsAfterTheSlide, Reload::none},
      {"results during the slide", Query::endsDuringTheSlide, Reload::none},
      {"text after back", Query::textReachesItAfterBack, Reload::none},
      {"reload as it opens", Query::endsAfterTheSlide, Reload::asItOpens},
      {"reload as it opens, results during the slide", Query::endsDuringTheSlide,
       Reload::asItOpens},
      {"reload once it shows, results after", Query::endsAfterTheSlide, Reload::onceItShows},
  };
  const std::vector<std::string> three = {"Cienfuegos", "Havana", "Matanzas"};
  const std::vector<std::string> four = {"Artemisa", "Cienfuegos", "Havana", "Matanzas"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startOver();
    open();
    auto queue = std::make_shared<test::HeldQueue>();
    screen_->setSearchQueue(queue);
    screen_->searchTapped();
    finishWork();
    if (c.query == Query::textReachesItAfterBack) {
      field().userReplace({0, 0}, "caf");  // its main-queue task has not run yet
    } else {
      UserInput::typeText(field(), "caf");
      ASSERT_EQ(queue->size(), 1u);
    }
    screen_->cancelSearch();
    auto newer = searchGuide();
    newer.states.push_back({4, "Artemisa"});
    if (c.reload != Reload::none) writeGuideDated(newer, "20170401");
    std::thread reload;
    if (c.reload == Reload::asItOpens) {
      reload = std::thread([restaurants = Restaurants::shared()] { restaurants->reload(); });
    }
    screen_->toggleProvinces();
    if (c.query == Query::endsDuringTheSlide) {
      platform::runUntilIdle();
      queue->runAll();
      platform::runUntilIdle();
    }
    platform::advance(1);
    // The answer to the tap: the chooser has slid in, with the provinces of the guide it read.
    const std::vector<std::string> shown = chooserRows(*window_);
    EXPECT_TRUE(shown == three || (c.reload == Reload::asItOpens && shown == four))
        << testing::PrintToString(shown);

    if (reload.joinable()) reload.join();
    if (c.reload == Reload::onceItShows) Restaurants::shared()->reload();
    settleHeld(*queue);
    EXPECT_FALSE(screen_->searchRunning());
    EXPECT_EQ(chooserRows(*window_), c.reload == Reload::none ? three : four);
    window_.reset();
  }
}

// The chooser opened by a tap on the title right after the search mode ended lists every
// province in every order of what is still under way then, each step held until its turn:
//   T  the tap on the title: the chooser loads its view and starts to slide in
//   Q  the query typed before back runs on the search queue (its results go to the main queue)
//   M  the main queue runs: the typed text, the results, the list's refresh, a reload's news
//   S  the slide ends
//   R  a newer guide with one more province is put in place, its news queued on the main queue
// Every order of T, Q, M and S (T before S), with the typed text reaching the search before back
// or only after it (its main-queue task still queued at back); and R at every place in two of
// those orders. After each step that shows the chooser its rows are the provinces of a guide
// (never none), and once everything has settled those of the guide in use.
TEST_F(SearchScreenTest, TheChooserListsEveryProvinceInEveryOrderOfTheWorkUnderWay) {
  struct Case {
    std::string order;
    bool textAfterBack;
  };
  std::vector<Case> cases;
  std::string steps = "MQST";
  do {
    if (steps.find('T') > steps.find('S')) continue;
    cases.push_back({steps, false});
    cases.push_back({steps, true});
  } while (std::next_permutation(steps.begin(), steps.end()));
  for (const std::string base : {"TQMS", "QMTS"}) {
    for (size_t at = 0; at <= base.size(); ++at) {
      std::string order = base;
      cases.push_back({order.insert(at, "R"), true});
    }
  }

  const std::vector<std::string> three = {"Cienfuegos", "Havana", "Matanzas"};
  const std::vector<std::string> four = {"Artemisa", "Cienfuegos", "Havana", "Matanzas"};
  // The two guides are made once and copied in; the guide opened stays for the cases that do not
  // change it.
  const test::TempDir made;
  const std::string guide = made.file("zarbuto-20170301.db");
  const std::string newerGuide = made.file("zarbuto-20170401.db");
  auto newer = searchGuide();
  newer.states.push_back({4, "Artemisa"});
  newer.setVersionDate("20170401");
  std::string error;
  ASSERT_TRUE(guide::buildGuide(searchGuide(), guide, test::kTestGuideKey, &error)) << error;
  ASSERT_TRUE(guide::buildGuide(newer, newerGuide, test::kTestGuideKey, &error)) << error;
  auto copyIn = [&](const std::string& path) {
    std::filesystem::copy_file(path, documentsFile(std::filesystem::path(path).filename()));
  };
  bool fresh = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order + (c.textAfterBack ? ", text after back" : ", text before back"));
    if (fresh) {
      startOver();
      copyIn(guide);
      fresh = false;
    }
    defaults().setInteger(browsekeys::kProvince, 1);
    screen_ = instantiate<BuscarViewController>("Buscar", "search-view-controller");
    ASSERT_TRUE(screen_);
    nav_ = showInNavigation(screen_);
    finishWork();
    auto queue = std::make_shared<test::HeldQueue>();
    screen_->setSearchQueue(queue);
    screen_->searchTapped();
    finishWork();
    if (c.textAfterBack) {
      field().userReplace({0, 0}, "caf");  // its main-queue task has not run yet
    } else {
      UserInput::typeText(field(), "caf");
      ASSERT_EQ(queue->size(), 1u);
    }
    screen_->cancelSearch();
    bool opened = false;
    bool reloaded = false;
    for (const char step : c.order) {
      switch (step) {
        case 'T': {
          auto button =
              std::dynamic_pointer_cast<platform::UIButton>(screen_->navigationItem().titleView());
          ASSERT_TRUE(button);
          UserInput::tap(*button);
          ASSERT_TRUE(screen_->presentedViewController());
          opened = true;
          break;
        }
        case 'Q':
          if (queue->size() > 0) queue->runOldest();
          break;
        case 'M':
          platform::runUntilIdle();
          break;
        case 'S':
          platform::advance(TopDownAnimator().duration());
          break;
        case 'R':
          copyIn(newerGuide);
          Restaurants::shared()->reload();
          reloaded = true;
          fresh = true;
          break;
      }
      if (!opened) continue;
      const std::vector<std::string> shown = chooserRows(*window_);
      EXPECT_TRUE(shown == three || (reloaded && shown == four))
          << "after " << step << ": " << testing::PrintToString(shown);
    }
    settleHeld(*queue);
    EXPECT_FALSE(screen_->searchRunning());
    EXPECT_EQ(chooserRows(*window_), reloaded ? four : three);
    window_.reset();
  }
}

TEST_F(SearchScreenTest, ExploreSelectsDiscoverWhenItShowsAndOtherTabsEndTheSearchMode) {
  auto d = searchGuide();
  d.restaurants_promoted = {{1, 100, "2099-12-31", std::nullopt}};
  open(d);
  screen_->searchTapped();
  EXPECT_EQ(screen_->selectedViewController(), screen_->lugaresVC);
  platform::NSNotificationCenter::defaultCenter().post(appkeys::kMyPlacesExploreNotification);
  EXPECT_EQ(screen_->selectedViewController(), screen_->descubreVC);
  EXPECT_TRUE(screen_->searchVisible());  // by code: the mode stays
  UserInput::tapTab(*screen_, 1);
  EXPECT_TRUE(screen_->searchVisible());
  UserInput::tapTab(*screen_, 0);  // a person chooses discover
  EXPECT_FALSE(screen_->searchVisible());
  EXPECT_EQ(title(), "HavanaK");
}

TEST_F(SearchScreenTest, AChangeOfFiltersIsStoredColoursTheButtonAndRefreshes) {
  open();
  screen_->searchTapped();
  EXPECT_EQ(screen_->filterButton()->tintColor(), Globals::colourWhite());
  screen_->lastFilters()->prices = {3};
  screen_->filtersChanged(screen_->lastFilters());
  EXPECT_EQ(screen_->filterButton()->tintColor(), Globals::colour94cf3c());
  Filters stored;
  stored.setFromDictionary(*defaults().dictionaryForKey(browsekeys::kFilters));
  EXPECT_EQ(stored.prices, (std::set<int64_t>{3}));
  finishWork();
  EXPECT_EQ(shown(), "");
  EXPECT_TRUE(hintShown());
}

TEST_F(SearchScreenTest, TheFilterButtonOpensTheSheetOnTheScreensOwnFilters) {
  open();
  screen_->searchTapped();
  UserInput::tapBarButtonItem(*screen_, *screen_->filterButton());
  platform::advance(0.5);  // the sheet slides in
  auto sheet = std::dynamic_pointer_cast<FiltersViewController>(screen_->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->modalPresentationStyle(), platform::UIModalPresentationStyle::custom);
  EXPECT_EQ(sheet->transitioningDelegate().get(),
            static_cast<platform::UIViewControllerTransitioningDelegate*>(
                screen_->filtersTransitioningDelegate().get()));
  EXPECT_EQ(sheet->filters, screen_->lastFilters());
  EXPECT_FALSE(field().isFirstResponder());
  // A cuisine narrows the list and greens the button; clear all brings every place back.
  UserInput::tap(*sheet->cuisinesButton.lock());
  UserInput::tapRow(sheet->cuisinesVC()->tableView(),
                    platform::NSIndexPath::indexPathForRow(1, 0));  // Chinese
  finishWork();
  EXPECT_EQ(shown(), "A: 106 | L: 101");
  EXPECT_EQ(screen_->filterButton()->tintColor(), Globals::colour94cf3c());
  UserInput::tap(*sheet->clearAllButton.lock());
  finishWork();
  EXPECT_EQ(shown(), "#: 103 | A: 106 | C: 105 100 | L: 101");
  EXPECT_EQ(screen_->filterButton()->tintColor(), Globals::colourWhite());
  EXPECT_TRUE(defaults().dictionaryForKey(browsekeys::kFilters));
  UserInput::tap(*sheet->filterButton.lock());
  platform::advance(0.5);
  EXPECT_FALSE(screen_->presentedViewController());
}

}  // namespace
