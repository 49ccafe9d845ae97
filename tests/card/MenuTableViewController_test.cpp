/*
 * Tests MenuTableViewController pushed over a restaurant card in the card fixture's navigation
 * controller. menuGuide gives place 100 one menu of four entries in three categories, and gives
 * place 101 no menu. open loads that guide once per test, shows the card, pushes the menu scene
 * with its rid and lays the table out. rows reads the labels tagged 1 and 2 of each cell, so a
 * whole section can be compared as strings. Section 0 holds the menu description, and each later
 * section holds one category whose header row opens or closes it.
 */
#include "card/MenuTableViewController.h"

#include <gtest/gtest.h>

#include "CardFixture.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UserInput.h"
#include "ui/Globals.h"

namespace {

using card_test::CardTest;
using platform::UserInput;

// Casa Pepe's menu: three categories (the query orders them), the first with two dishes, one of
// them without a price.
guide::GuideDescription menuGuide() {
  guide::GuideDescription d = card_test::cardGuide();
  d.menu = {{1, 100, "Carta de la casa", "House menu"}};
  d.menu_entries = {{1, 1, "Flan", "Flan", 3, "Postres", "Desserts"},
                    {2, 1, "Agua", "Water", 0, "Postres", "Desserts"},
                    {3, 1, "Ropa vieja", "Shredded beef", 12.5, "Principales", "Mains"},
                    {4, 1, "Tostones", "Plantains", 2.25, "Entrantes", "Starters"}};
  return d;
}

class MenuTest : public CardTest {
 protected:
  std::shared_ptr<MenuTableViewController> open(int64_t rid) {
    // Only the first call in a test loads the guide; later calls reuse the restaurants already
    // loaded.
    if (!restaurants_) useGuide(menuGuide());
    auto card = openCard(100);  // the menu is pushed over a card, as the card's segue does
    auto menu =
        platform::UIStoryboard::storyboardWithName("Lugar")->instantiate<MenuTableViewController>(
            "menu-view-controller");
    menu->rid = rid;
    nav_->pushViewController(menu, false);
    // Lets the push and the data load finish before layout, so the rows read later exist.
    platform::runUntilIdle();
    menu->tableView().layoutIfNeeded();
    return menu;
  }

  // Each row of a section: its labels 1 and 2, "name|value".
  static std::vector<std::string> rows(MenuTableViewController& menu, int section) {
    std::vector<std::string> out;
    auto& table = menu.tableView();
    for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
      auto cell = menu.cellForRowAtIndexPath(table, {section, row});
      std::string line = cell->viewWithTagAs<platform::UILabel>(1)->text();
      // When a cell has no label tagged 2, the line is only label 1's text.
      if (auto second = cell->viewWithTagAs<platform::UILabel>(2)) line += "|" + second->text();
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(MenuTest, ShowsTheDescriptionAndTheFirstSectionOpen) {
  auto menu = open(100);
  auto& table = menu->tableView();
  // Four sections: the description plus one per category.
  ASSERT_EQ(table.numberOfSections(), 4);
  EXPECT_EQ(rows(*menu, 0), (std::vector<std::string>{"* House menu"}));
  const std::string first = menu->menu()->sections[0]->name;
  EXPECT_EQ(first, "Desserts");
  // Open: the upper-cased name with "L", the dishes by price; a price of 0 shows nothing.
  EXPECT_EQ(rows(*menu, 1), (std::vector<std::string>{"DESSERTS|L", "Water|", "Flan|3.00"}));
  EXPECT_EQ(rows(*menu, 2), (std::vector<std::string>{"MAINS|K"}));
  EXPECT_EQ(rows(*menu, 3), (std::vector<std::string>{"STARTERS|K"}));
  EXPECT_EQ(menu->openSections, (std::set<int>{0}));
  // The bar, the title and the close button.
  auto& bar = nav_->navigationBar();
  EXPECT_FALSE(bar.isTranslucent());
  EXPECT_EQ(bar.barTintColor(), Globals::colourD95b43());
  EXPECT_EQ(menu->titleLabel->text(), "Menu");
  EXPECT_EQ(menu->navigationItem().titleView(), menu->titleLabel);
  auto close = menu->navigationItem().leftBarButtonItem();
  EXPECT_EQ(close->title(), "P   ");
  UserInput::tapBarButtonItem(*menu, *close);
  settle();
  EXPECT_NE(nav_->topViewController(), menu);
}

TEST_F(MenuTest, AHeaderOpensAndClosesItsSectionAndAnOpenedSectionScrollsToTheTop) {
  auto menu = open(100);
  auto& table = menu->tableView();
  table.clearRecordedUpdates();
  UserInput::tapRow(table, {1, 0});  // closes the first section
  EXPECT_EQ(rows(*menu, 1), (std::vector<std::string>{"DESSERTS|K"}));
  // Closing records exactly two updates: the two dish rows deleted with the top animation, then
  // the header reloaded with no animation so its marker turns from L to K.
  ASSERT_EQ(table.updates().size(), 2u);
  EXPECT_EQ(table.updates()[0].kind, platform::RecordedTableUpdate::Kind::deleteRows);
  EXPECT_EQ(table.updates()[0].indexPaths.size(), 2u);
  EXPECT_EQ(table.updates()[0].animation, platform::UITableViewRowAnimation::top);
  EXPECT_EQ(table.updates()[1].kind, platform::RecordedTableUpdate::Kind::reloadRows);
  EXPECT_EQ(table.updates()[1].animation, platform::UITableViewRowAnimation::none);

  // Opening two other sections leaves both open; the last opened scrolls to the top later.
  table.setFrame(platform::CGRect::make(0, 0, 320, 100));
  UserInput::tapRow(table, {2, 0});
  UserInput::tapRow(table, {3, 0});
  // openSections holds category indexes, which are the section minus one. Sections 2 and 3
  // therefore appear as 1 and 2, and 0 is gone because its section was closed above.
  EXPECT_EQ(menu->openSections, (std::set<int>{1, 2}));
  EXPECT_EQ(rows(*menu, 3), (std::vector<std::string>{"STARTERS|L", "Plantains|2.25"}));
  const double before = table.contentOffset().y;
  // The scroll is delayed: after 0.29 s of simulated time the offset has not moved yet, and settle
  // lets it happen.
  platform::advance(0.29);
  EXPECT_EQ(table.contentOffset().y, before);
  settle();
  EXPECT_EQ(table.contentOffset().y, table.rectForRowAtIndexPath({3, 0}).origin.y);

  // The description and dish rows do nothing.
  table.clearRecordedUpdates();
  UserInput::tapRow(table, {0, 0});
  UserInput::tapRow(table, {3, 1});
  EXPECT_TRUE(table.updates().empty());
  EXPECT_EQ(menu->openSections, (std::set<int>{1, 2}));
}

TEST_F(MenuTest, APlaceWithoutAMenuShowsABlankTableAndTheTitleFollowsTheLanguage) {
  auto menu = open(101);
  EXPECT_EQ(menu->menu(), nullptr);
  // Without a menu the table keeps one empty section and no description row.
  EXPECT_EQ(menu->tableView().numberOfSections(), 1);
  EXPECT_EQ(menu->tableView().numberOfRowsInSection(0), 0);
  platform::Localization::shared().setCurrentLanguage("es");
  EXPECT_EQ(menu->titleLabel->text(), "Menú");
}

TEST_F(MenuTest, TheLanguageChangesTheTitleOnlyNotTheDishes) {
  auto menu = open(100);
  platform::Localization::shared().setCurrentLanguage("es");
  // The language switch changes the title, but the category header still reads DESSERTS after a
  // reload.
  menu->tableView().reloadData();
  EXPECT_EQ(menu->titleLabel->text(), "Menú");
  EXPECT_EQ(rows(*menu, 1)[0], "DESSERTS|L");
}

}  // namespace
