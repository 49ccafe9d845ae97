/*
 * Drives the province chooser inside its navigation controller on a guide of six states. It covers
 * the row order and the place counts, the header title naming the stored province, what a tap
 * stores and reports, following a guide reload, and a settings store too full to take a new
 * province. ProvincesTest::open writes the guide, presents the navigation controller from a host
 * in a window and loads the chooser's view, so a test sets any default it relies on before calling
 * open. Recorder logs each choice next to the value stored at that moment.
 */
#include "browse/ProvincesTableViewController.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "BrowseFixture.h"
#include "browse/BrowseKeys.h"
#include "browse/ProvincesNavigationViewController.h"
#include "database/Restaurants.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UserInput.h"
#include "support/SettingsFill.h"

namespace {

using platform::NSUserDefaults;

// Remembers the province stored when it is told of a choice.
class Recorder : public ProvincesSelectorDelegate {
 public:
  std::vector<std::string> calls;
  // Reads the stored province at call time, so "5 stored 5" shows the store came before the
  // notice; no province logs -1.
  void provinceSelected(std::optional<int64_t> province) override {
    calls.push_back(
        std::to_string(province.value_or(-1)) + " stored " +
        std::to_string(NSUserDefaults::standardUserDefaults().integerForKey("Province")));
  }
};

// The names test the sort: an accented "Ávila", a lower-case "bilbao", and "La Habana", which the
// chooser shows as "Havana".
guide::GuideDescription provincesGuide() {
  auto d = test::browseGuide();
  d.states = {{1, "La Habana"}, {2, "Matanzas"}, {3, "Ávila"},
              {4, "Artemisa"},  {5, "Zaragoza"}, {6, "bilbao"}};
  return d;
}

class ProvincesTest : public test::BrowseTest {
 protected:
  void open(guide::GuideDescription d = provincesGuide()) {
    writeGuide(d);
    Restaurants::shared();
    host_ = std::make_shared<platform::UIViewController>();
    window_ = testing_support::showInWindow(host_);
    nav_ = instantiate<ProvincesNavigationViewController>("Buscar", "provinces-nav-controller");
    ASSERT_TRUE(nav_);
    nav_->provincesDelegate = recorder_;
    host_->presentViewController(nav_, false);
    chooser_ = std::dynamic_pointer_cast<ProvincesTableViewController>(nav_->topViewController());
    ASSERT_TRUE(chooser_);
    // Loads the view so the table and the header exist before a test reads them.
    chooser_->loadViewIfNeeded();
  }

  // "name | count" of every row.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    platform::UITableView& table = chooser_->tableView();
    // Each row is scrolled into view first so the table has a cell for it; tag 1 is the name
    // label, tag 2 the count.
    for (int r = 0; r < table.numberOfRowsInSection(0); ++r) {
      table.scrollToRowAtIndexPath({0, r}, platform::UITableViewScrollPosition::none, false);
      auto cell = table.cellForRowAtIndexPath({0, r});
      out.push_back(cell->viewWithTagAs<platform::UILabel>(1)->text() + " | " +
                    cell->viewWithTagAs<platform::UILabel>(2)->text());
    }
    return out;
  }

  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
  std::shared_ptr<platform::UIViewController> host_;
  std::shared_ptr<ProvincesNavigationViewController> nav_;
  std::shared_ptr<ProvincesTableViewController> chooser_;
};

TEST_F(ProvincesTest, ListsEveryProvinceInNameOrderWithItsPlaces) {
  // Stored before open, so the header names Matanzas.
  NSUserDefaults::standardUserDefaults().setInteger(browsekeys::kProvince, 2);
  open();
  // An accented initial sorts after its plain letter, lower case after every capital (the guide
  // names La Habana "Havana" in English).
  EXPECT_EQ(rows(), (std::vector<std::string>{"Artemisa | 0 places", "Ávila | 0 places",
                                              "Havana | 6 places", "Matanzas | 1 place",
                                              "Zaragoza | 0 places", "bilbao | 0 places"}));
  // Ids follow the row order, Artemisa 4 first and bilbao 6 last.
  EXPECT_EQ(chooser_->provinceIds(), (std::vector<int64_t>{4, 3, 1, 2, 5, 6}));
  // The title is the province name with "L" after it.
  EXPECT_EQ(chooser_->header()->currentAttributedTitle()->string(), "MatanzasL");
  EXPECT_EQ(chooser_->preferredStatusBarStyle(), platform::UIStatusBarStyle::lightContent);
}

TEST_F(ProvincesTest, AProvinceMissingFromTheGuideTitlesTheHeaderInvalid) {
  // No state in the guide has id 0.
  NSUserDefaults::standardUserDefaults().setInteger(browsekeys::kProvince, 0);
  open();
  EXPECT_EQ(chooser_->header()->currentAttributedTitle()->string(), "(invalid province)L");
}

TEST_F(ProvincesTest, ATapStoresTheProvinceBeforeTellingTheDelegateAndTheTitleCloses) {
  open();
  // In name order row 4 is Zaragoza, id 5.
  platform::UserInput::tapRow(chooser_->tableView(), {0, 4});
  EXPECT_EQ(recorder_->calls, (std::vector<std::string>{"5 stored 5"}));
  // The tapped row's content takes white at 20 % alpha.
  EXPECT_EQ(chooser_->tableView().cellForRowAtIndexPath({0, 4})->contentView().backgroundColor(),
            platform::UIColor::colorWithWhite(1, 0.2));
  // The chooser does not close itself after a choice; its title closes it without a change.
  EXPECT_EQ(host_->presentedViewController(), nav_);
  // Tapping the title, then a second for the dismissal, closes the chooser; the province stays 5
  // and the delegate hears nothing more.
  platform::UserInput::tap(*chooser_->header());
  platform::advance(1);
  EXPECT_EQ(host_->presentedViewController(), nullptr);
  EXPECT_EQ(NSUserDefaults::standardUserDefaults().integerForKey(browsekeys::kProvince), 5);
  EXPECT_EQ(recorder_->calls.size(), 1u);
}

TEST_F(ProvincesTest, FollowsAGuideReloadThatAddsAndRemovesProvinces) {
  open();
  ASSERT_EQ(rows().size(), 6u);
  auto newer = provincesGuide();
  newer.states = {{1, "La Habana"}, {2, "Matanzas"}, {7, "Cienfuegos"}};
  writeGuideDated(newer, "20170401");
  // The reload and the finished work let the chooser show the three states of the newer guide.
  Restaurants::shared()->reload();
  finishWork();
  EXPECT_EQ(rows(), (std::vector<std::string>{"Cienfuegos | 0 places", "Havana | 6 places",
                                              "Matanzas | 1 place"}));
  // Cienfuegos, new to the guide, sorts first, so row 0 is id 7.
  platform::UserInput::tapRow(chooser_->tableView(), {0, 0});
  EXPECT_EQ(recorder_->calls, (std::vector<std::string>{"7 stored 7"}));
}

// A province the settings file cannot take is said over the list, which stays for another
// choice; the province in use stays.
TEST_F(ProvincesTest, AProvinceTheSettingsCannotTakeIsSaidAndNotChosen) {
  NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
  const int64_t before = defaults.integerForKey(browsekeys::kProvince);
  // Fills the settings with notes so that little room is left and the new province key cannot be
  // stored.
  ASSERT_NO_FATAL_FAILURE(test::fillPersonRoom(defaults, "notes_1", 1));
  open();
  platform::UserInput::tapRow(chooser_->tableView(), {0, 4});  // Zaragoza: a new key, more bytes
  auto alert =
      std::dynamic_pointer_cast<platform::UIAlertController>(nav_->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->message(),
            "The app's settings are full, so this change was not kept. Shorten or empty some "
            "notes to make room, then try again.");
  // A failed store tells the delegate nothing and keeps the earlier province.
  EXPECT_TRUE(recorder_->calls.empty());
  EXPECT_EQ(defaults.integerForKey(browsekeys::kProvince), before);
  platform::advance(1);  // the alert has risen
  // Tapping the alert's first action, then a second, closes the alert and leaves the chooser's
  // navigation controller with nothing on top.
  platform::UserInput::tapAlertAction(*alert, *alert->actions().front()->title());
  platform::advance(1);
  EXPECT_EQ(nav_->presentedViewController(), nullptr);
}

}  // namespace
