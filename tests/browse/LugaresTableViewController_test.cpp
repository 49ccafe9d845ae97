#include "browse/LugaresTableViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "BrowseFixture.h"
#include "app/AppKeys.h"
#include "browse/LugaresTableViewCell.h"
#include "card/LugarTableViewController.h"
#include "card/PhoneNumbersViewController.h"
#include "core/ScreenWork.h"
#include "guide/Picture.h"
#include "platform/device/CommandInterpreter.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/WorkUnderWay.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIViewAnimation.h"
#include "platform/uikit/UserInput.h"
#include "support/PictureQueueHold.h"
#include "ui/Globals.h"

namespace {

using platform::NSUserDefaults;
using platform::UIColor;
using platform::UserInput;

class LugaresTest : public test::BrowseTest {
 protected:
  void SetUp() override {
    writeGuide(test::browseGuide());
    list_ = instantiate<LugaresTableViewController>("Buscar", "lugares-table-view-controller");
    ASSERT_TRUE(list_);
    list_->swipeButtons = {SwipeButtonType::call};
    nav_ = showInNavigation(list_);
  }

  void show(IdSet ids, const std::string& term = "") {
    list_->setEntries(std::move(ids), true, term);
    finishWork();
  }

  std::shared_ptr<LugaresTableViewCell> row(int64_t rid) {
    for (auto& cell : list_->tableView().visibleCells()) {
      auto place = std::dynamic_pointer_cast<LugaresTableViewCell>(cell);
      if (place && place->rid == rid) return place;
    }
    ADD_FAILURE() << "no visible row of " << rid;
    return nullptr;
  }

  std::string indexColour() { return list_->tableView().sectionIndexColor()->toString(); }
  std::vector<std::string> takeCalls() {
    auto calls = services().calls;
    services().calls.clear();
    return calls;
  }

  // What the table shows: its sections as "A: 106 | …" text, or "loading" while it shows the
  // spinner in their place.
  std::string tableState() {
    LugaresTableViewController& list = *list_;
    platform::UITableView& table = list.tableView();
    auto spinner =
        std::dynamic_pointer_cast<platform::UIActivityIndicatorView>(table.backgroundView());
    if (spinner && spinner->isAnimating()) {
      EXPECT_EQ(table.numberOfSections(), 0);
      EXPECT_TRUE(table.sectionIndexTitles().empty());
      return "loading";
    }
    EXPECT_EQ(table.backgroundView(), list.fewerFilters.lock());
    EXPECT_EQ(table.numberOfSections(), int(list.sections().size()));
    return sectionsText(list.sections());
  }

  std::shared_ptr<LugaresTableViewController> list_;
  std::shared_ptr<platform::UINavigationController> nav_;
};

TEST_F(LugaresTest, GroupsPlacesByInitialWithDigitsUnderHashAndRanksInsideASection) {
  show({100, 101, 103, 104, 105, 106, 999});
  EXPECT_EQ(sectionsText(list_->sections()), "#: 103 | A: 106 | C: 104 105 100 | L: 101");
  EXPECT_EQ(list_->tableView().sectionIndexTitles(),
            (std::vector<std::string>{"#", "A", "C", "L"}));
  EXPECT_EQ(list_->tableView().numberOfSections(), 4);
  // The term reorders inside a section only: a name that holds it comes first.
  show({100, 101, 103, 104, 105, 106}, "PEPE");
  EXPECT_EQ(list_->sections().size(), 4u);
  EXPECT_EQ(list_->sections()[2].ids.front(), 100);
  // Nothing to show: no sections and no index.
  show({});
  EXPECT_EQ(list_->tableView().numberOfSections(), 0);
  EXPECT_TRUE(list_->tableView().sectionIndexTitles().empty());
}

TEST_F(LugaresTest, BuildsTakeEffectInTheOrderRequestedWhateverOrderTheyRunIn) {
  auto queue = std::make_shared<test::HeldQueue>();
  list_->setSectionBuildQueue(queue);
  list_->setEntries({100}, true, "");
  list_->setEntries({101}, true, "");
  ASSERT_EQ(queue->size(), 2u);
  queue->runNewest();  // the newer request's build runs first…
  queue->runOldest();  // …and the older one after it
  platform::runUntilIdle();
  EXPECT_EQ(sectionsText(list_->sections()), "L: 101");
  // In order, the superseded build does not run at all.
  list_->setEntries({105}, true, "");
  list_->setEntries({103}, true, "");
  queue->runAll();
  platform::runUntilIdle();
  EXPECT_EQ(sectionsText(list_->sections()), "#: 103");
}

TEST_F(LugaresTest, RowsLateByMoreThanAMomentShowAsTheLoadingState) {
  show({100});
  auto queue = std::make_shared<test::HeldQueue>();
  list_->setSectionBuildQueue(queue);
  // The rows are on their way (counted as work the screen waits for) until they show.
  list_->setEntries({101}, true, "");
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kPlaces), 1u);
  EXPECT_EQ(platform::workAwaited(ScreenWork::kPlaces), 1u);  // the list is on screen
  platform::advance(ListLoading::kDelay / 2);
  EXPECT_EQ(tableState(), "C: 100");  // a moment: the rows it had
  platform::advance(ListLoading::kDelay / 2);
  EXPECT_EQ(tableState(), "loading");  // never the earlier list as the result
  queue->runAll();
  platform::runUntilIdle();
  EXPECT_EQ(tableState(), "L: 101");
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kPlaces), 0u);

  // Entries the embedder has on their way count the same, until they are shown.
  list_->setEntriesComing(true);
  platform::advance(ListLoading::kDelay);
  EXPECT_EQ(tableState(), "loading");
  list_->setEntries({103}, true, "");
  list_->setEntriesComing(false);
  EXPECT_EQ(tableState(), "loading");
  queue->runAll();
  platform::runUntilIdle();
  EXPECT_EQ(tableState(), "#: 103");
  // Entries that never come after all: the rows it had come back.
  list_->setEntriesComing(true);
  platform::advance(ListLoading::kDelay);
  list_->setEntriesComing(false);
  EXPECT_EQ(tableState(), "#: 103");
  EXPECT_EQ(queue->size(), 0u);
}

// An answer given while the rows are still coming shows the list's loading state with its line,
// however short the wait so far (the rows asked for just before the answer was due, a main
// thread busy until then): never the rows it had, nor an empty table, as if they were the answer.
// The first rows of a list that has shown none count the same.
TEST_F(LugaresTest, AnAnswerWhileTheRowsAreComingShowsTheLoadingStateAtOnce) {
  platform::BackgroundWork background;
  background.waitForAll = false;
  background.answerWork = {{std::string(ScreenWork::kPlaces), "the list of places"}};
  platform::CommandInterpreter person(background);
  const struct {
    const char* name;
    bool shownBefore;
    const char* before;
  } cases[] = {
      {"the first rows", false, ""},
      {"rows after others", true, "C: 100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list_ = instantiate<LugaresTableViewController>("Buscar", "lugares-table-view-controller");
    nav_ = showInNavigation(list_);
    if (c.shownBefore) show({100});
    ASSERT_EQ(tableState(), c.before);
    auto queue = std::make_shared<test::HeldQueue>();
    list_->setSectionBuildQueue(queue);
    // A long task holds the main thread until a moment before the answer is due (the clock moves
    // as the real clock moves meanwhile), then asks for the rows.
    platform::mainQueue().async([this] {
      platform::manualClock()->setNow(platform::now() + platform::AnswerRule::kPersonWait -
                                      ListLoading::kDelay / 3);
      list_->setEntries({101}, true, "");
    });
    ASSERT_TRUE(person.performLine("screen"));
    EXPECT_EQ(person.stillComing(), "still coming: the list of places (screen or wait 1 shows it)");
    EXPECT_EQ(tableState(), "loading");
    queue->runAll();
    finishWork();
    EXPECT_EQ(tableState(), "L: 101");
  }
}

// A person's row or tap on the list while its rows are being built acts once they are in when
// they come within the answer's wait; past it the command is refused for now, saying the list
// is still coming, never that the row is not there.
TEST_F(LugaresTest, ARowTappedWhileTheRowsAreComingWaitsForThemOrIsRefusedForNow) {
  platform::BackgroundWork background;
  background.waitForAll = false;
  background.answerWork = {{std::string(ScreenWork::kPlaces), "the list of places"}};
  platform::CommandInterpreter person(background);
  const struct {
    const char* command;
    bool inTime;
    const char* message;
  } cases[] = {
      {"row 0 0", true, "tapped row [0,0]"},
      {"tap Bodeguita", true, "tapped row [0,0] \"La Bodeguita |"},
      {"row 0 0", false,
       "row refused for now: the screen is still filling in with the list of places (wait 1, "
       "then try again)"},
      {"tap Bodeguita", false,
       "tap refused for now: the screen is still filling in with the list of places (wait 1, "
       "then try again)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << (c.inTime ? " in time" : " late"));
    auto queue = std::make_shared<test::HeldQueue>();
    list_->setSectionBuildQueue(queue);
    list_->setEntries({}, true, "");  // an empty list to begin with
    queue->runAll();
    finishWork();
    list_->setEntries({101}, true, "");
    if (c.inTime) platform::mainQueue().asyncAfter(0.1, [queue] { queue->runAll(); });
    const platform::CommandOutcome outcome = *person.performLine(c.command);
    EXPECT_THAT(outcome.message, testing::StartsWith(c.message));
    EXPECT_EQ(sectionsText(list_->sections()), c.inTime ? "L: 101" : "");
    EXPECT_EQ(person.stillComing(),
              c.inTime ? "" : "still coming: the list of places (screen or wait 1 shows it)");
    queue->runAll();
    finishWork();
    nav_->popToRootViewControllerAnimated(false);
    settle();
  }
}

TEST_F(LugaresTest, ARowShowsItsPlaceAndARefillClearsWhatItShowedBefore) {
  list_->swipeButtons = {};
  show({104});
  auto cell = row(104);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->restName.lock()->text(), "Café Pepito");
  EXPECT_EQ(cell->address.lock()->text(), "Calle 104");
  EXPECT_EQ(cell->warningLabel.lock()->text(), "v");  // out of service
  EXPECT_EQ(cell->cuisines.lock()->text(), "M ");     // the icon and no cuisine
  EXPECT_FALSE(cell->hasPhone);
  cell->setRestaurant(100);
  EXPECT_EQ(cell->restName.lock()->text(), "Casa Pepe");
  EXPECT_EQ(cell->warningLabel.lock()->text(), "");
  EXPECT_TRUE(cell->hasPhone);
  const std::string cuisines = cell->cuisines.lock()->text();
  EXPECT_TRUE(cuisines == "M Creole, Italian" || cuisines == "M Italian, Creole") << cuisines;
}

TEST_F(LugaresTest, ThePointsBadgeFollowsTheDeveloperSwitchOnEveryFill) {
  auto& defaults = NSUserDefaults::standardUserDefaults();
  show({100});
  auto cell = row(100);
  ASSERT_TRUE(cell);
  auto badge = cell->points.lock();
  EXPECT_TRUE(badge->isHidden());
  EXPECT_EQ(cell->pointsWidthConstraint.lock()->constant(), 0);
  defaults.setBool(appkeys::kDevEnableOpinions, true);
  cell->setRestaurant(100);
  EXPECT_FALSE(badge->isHidden());
  EXPECT_EQ(badge->text(), "4.5");
  EXPECT_EQ(cell->pointsWidthConstraint.lock()->constant(), cell->defaultPointsWidth());
  defaults.setBool(appkeys::kDevEnableOpinions, false);
  cell->setRestaurant(100);
  EXPECT_TRUE(badge->isHidden());
  // Switched on again, a reused row gets its badge back.
  defaults.setBool(appkeys::kDevEnableOpinions, true);
  cell->setRestaurant(105);
  EXPECT_FALSE(badge->isHidden());
  EXPECT_EQ(cell->pointsArrowSpaceConstraint.lock()->constant(), cell->defaultPointsArrowSpace());
}

TEST_F(LugaresTest, TheCallButtonOpensThePhoneSheetAndTheIndexDimsWhileARowIsOpen) {
  show({100, 101, 105});
  const std::string colour = indexColour();
  auto cell = row(100);
  ASSERT_TRUE(cell);
  takeCalls();
  ASSERT_TRUE(UserInput::swipe(*cell, platform::UISwipeGestureRecognizerDirection::left));
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"sendAnalyticsEvent(Places,Swiped,Cell,1)"}));
  EXPECT_TRUE(cell->rightArrow.lock()->isHidden());
  EXPECT_EQ(list_->swipedCells(), 1);
  EXPECT_EQ(indexColour(), Globals::colourD95b43().colorWithAlphaComponent(0.4).toString());
  EXPECT_EQ(cell->rightSwipeSettings.offset, 15);
  EXPECT_EQ(cell->rightSwipeSettings.transition, platform::SwipeTransition::staticTransition);
  ASSERT_EQ(cell->shownButtons().size(), 1u);
  auto call = cell->shownButtons()[0];
  EXPECT_EQ(call->backgroundColor(), Globals::colour9acb22());
  EXPECT_EQ(call->currentAttributedTitle()->string(), "T\nCall");
  EXPECT_EQ(call->buttonWidth(), 60);
  platform::advance(0.3);

  UserInput::tap(*call);
  auto sheet =
      std::dynamic_pointer_cast<PhoneNumbersViewController>(nav_->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->numbers(), (std::vector<std::string>{"7830 1234"}));
  EXPECT_FALSE(cell->isSwipeOpen());
  EXPECT_FALSE(cell->rightArrow.lock()->isHidden());
  EXPECT_EQ(list_->swipedCells(), 0);
  EXPECT_EQ(indexColour(), colour);
  platform::advance(1);
}

TEST_F(LugaresTest, ACallButtonWithoutAPhoneIsAGreyIconThatDoesNothing) {
  show({101});
  auto cell = row(101);
  ASSERT_TRUE(cell);
  cell->showSwipe(platform::SwipeDirection::rightToLeft, false);
  ASSERT_EQ(cell->shownButtons().size(), 1u);
  auto call = cell->shownButtons()[0];
  EXPECT_EQ(call->currentAttributedTitle()->string(), "s");
  EXPECT_EQ(call->backgroundColor(), UIColor::colorWithRed(0.8, 0.8, 0.8, 1));
  UserInput::tap(*call);
  EXPECT_TRUE(cell->isSwipeOpen());
  EXPECT_EQ(nav_->presentedViewController(), nullptr);
  // Nor does a swipe to the right show anything.
  cell->hideSwipe(false);
  EXPECT_TRUE(UserInput::swipe(*cell, platform::UISwipeGestureRecognizerDirection::right));
  EXPECT_FALSE(cell->isSwipeOpen());
}

TEST_F(LugaresTest, TheIndexStaysDimUntilEveryOpenRowClosedAndANewListStartsTheCountAgain) {
  show({100, 101, 105});
  const std::string colour = indexColour();
  const std::string dimmed = Globals::colourD95b43().colorWithAlphaComponent(0.4).toString();
  auto first = row(100);
  auto second = row(105);
  first->showSwipe(platform::SwipeDirection::rightToLeft, false);
  second->showSwipe(platform::SwipeDirection::rightToLeft, false);
  first->showSwipe(platform::SwipeDirection::rightToLeft, false);  // open already: no new count
  EXPECT_EQ(list_->swipedCells(), 2);
  first->hideSwipe(false);
  EXPECT_EQ(indexColour(), dimmed);
  second->hideSwipe(false);
  EXPECT_EQ(indexColour(), colour);
  EXPECT_EQ(list_->swipedCells(), 0);
  // A row still open when new sections come: the count starts again and the index comes back.
  row(101)->showSwipe(platform::SwipeDirection::rightToLeft, false);
  EXPECT_EQ(indexColour(), dimmed);
  show({100, 101});
  EXPECT_EQ(list_->swipedCells(), 0);
  EXPECT_EQ(indexColour(), colour);
  platform::advance(1);
}

TEST_F(LugaresTest, DeleteRemovesTheRowAndAnEmptiedSectionThenAsksTheCallback) {
  list_->swipeButtons = {SwipeButtonType::delete_};
  std::vector<std::string> calls;
  list_->deleteCallback = [&](int64_t rid) {
    calls.push_back(std::to_string(rid) + " sections " + sectionsText(list_->sections()));
    return true;
  };
  show({100, 105, 106});
  auto cell = row(106);
  cell->showSwipe(platform::SwipeDirection::rightToLeft, false);
  auto del = cell->shownButtons()[0];
  EXPECT_EQ(del->currentAttributedTitle()->string(), "t");
  EXPECT_EQ(del->backgroundColor(), Globals::colourRed());
  list_->tableView().clearRecordedUpdates();
  UserInput::tap(*del);
  EXPECT_EQ(list_->tableView().updatesText(),
            "deleteRows [0,0] animation 2 (batch)\ndeleteSections 0 animation 2 (batch)");
  EXPECT_EQ(calls, (std::vector<std::string>{"106 sections C: 105 100"}));
  EXPECT_EQ(list_->tableView().numberOfSections(), 1);
  platform::advance(1);
}

TEST_F(LugaresTest, EditingSlidesTheMinusIconsInAndMakesRowsUnselectable) {
  list_->swipeButtons = {SwipeButtonType::delete_};
  show({100, 105});
  auto cell = row(100);
  EXPECT_TRUE(cell->minusIcon.lock()->isHidden());
  platform::clearRecordedAnimations();
  list_->setEditing(true, false);
  EXPECT_TRUE(list_->customEditing());
  EXPECT_FALSE(cell->minusIcon.lock()->isHidden());
  EXPECT_EQ(cell->minusIconLeadingSpaceConstraint.lock()->constant(), 0);
  ASSERT_EQ(platform::recordedAnimations().size(), 2u);  // one per visible row
  EXPECT_DOUBLE_EQ(platform::recordedAnimations()[0].duration, 0.3);
  EXPECT_FALSE(list_->tableView().allowsSelection());
  // The minus icon opens the row's delete button.
  UserInput::tap(*cell->minusIcon.lock());
  EXPECT_TRUE(cell->isSwipeOpen());
  cell->hideSwipe(false);
  list_->setEditing(false, true);
  EXPECT_TRUE(cell->minusIcon.lock()->isHidden());
  EXPECT_EQ(cell->minusIconLeadingSpaceConstraint.lock()->constant(),
            -cell->defaultMinusIconWidth());
  EXPECT_TRUE(list_->tableView().allowsSelection());
  platform::advance(1);
}

TEST_F(LugaresTest, ATapOpensThePlacesCard) {
  show({100, 105});
  takeCalls();
  UserInput::tapRow(list_->tableView(), {0, 1});  // "Casa Pepe" after "Casa Blanca"
  platform::advance(1);
  auto card = std::dynamic_pointer_cast<LugarTableViewController>(nav_->topViewController());
  ASSERT_TRUE(card);
  ASSERT_TRUE(card->restInfo);
  EXPECT_EQ(card->restInfo->name, "Casa Pepe");
  // The tap's event, then the card's screen view.
  EXPECT_EQ(takeCalls(), (std::vector<std::string>{"sendAnalyticsEvent(Navigation,Tapped,Place,1)",
                                                   "sendScreenView(RestaurantView)"}));
  EXPECT_FALSE(list_->tableView().indexPathForSelectedRow());
}

// A row reused for another place while its picture is on its way shows the new place's picture.
class RowPictureTest : public test::BrowseTest {};

TEST_F(RowPictureTest, APictureOnItsWayNeverLandsInARowReusedForAnotherPlace) {
  auto d = test::browseGuide();
  d.restaurants_profiles = {{100, guide::makePng(8, 8, 0x336699)},
                            {101, guide::makePng(12, 8, 0x336699)}};
  writeGuide(d);
  auto cell = std::dynamic_pointer_cast<LugaresTableViewCell>(
      platform::UINib::nibWithName("RestaurantCard")->instantiateWithOwner(nullptr)[0]);
  ASSERT_TRUE(cell);
  auto widthShown = [&] {
    auto picture = cell->restImage.lock()->image();
    return picture ? picture->pixelWidth() : 0;
  };
  for (const auto& [first, then, shown] :
       {std::tuple{100, 101, 12}, std::tuple{101, 100, 8}, std::tuple{101, 105, 0}}) {
    {
      testsupport::PictureQueueHold hold;
      cell->setRestaurant(first);
      cell->setRestaurant(then);
      EXPECT_EQ(widthShown(), 0);
    }
    finishWork();
    if (shown > 0) {
      EXPECT_EQ(widthShown(), shown) << first << " then " << then;
    } else {  // a place without a picture shows the placeholder
      EXPECT_EQ(cell->restImage.lock()->image(), platform::UIImage::imageNamed("noimage"));
    }
  }
}

// A row whose place has no brief to show (no guide open) shows nothing of what it showed before.
class RowWithoutGuideTest : public test::BrowseTest {};

TEST_F(RowWithoutGuideTest, IsCleared) {
  auto nib = platform::UINib::nibWithName("RestaurantCard");
  ASSERT_TRUE(nib);
  auto cell =
      std::dynamic_pointer_cast<LugaresTableViewCell>(nib->instantiateWithOwner(nullptr)[0]);
  ASSERT_TRUE(cell);
  cell->restName.lock()->setText("Casa Pepe");
  cell->address.lock()->setText("Calle 100");
  cell->cuisines.lock()->setText("M Creole");
  cell->warningLabel.lock()->setText("v");
  cell->hasPhone = true;
  cell->setRestaurant(100);
  EXPECT_EQ(cell->restName.lock()->text(), "");
  EXPECT_EQ(cell->address.lock()->text(), "");
  EXPECT_EQ(cell->cuisines.lock()->text(), "");
  EXPECT_EQ(cell->warningLabel.lock()->text(), "");
  EXPECT_FALSE(cell->hasPhone);
  finishWork();  // the picture is looked for off the main thread
  EXPECT_EQ(cell->restImage.lock()->image(), platform::UIImage::imageNamed("noimage"));
}

}  // namespace
