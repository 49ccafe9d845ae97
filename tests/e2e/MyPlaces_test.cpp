// My places and the card's secondary screens used as a person does: places filed in two lists,
// the segments switched, one place deleted and the lists found again after a restart; the menu
// and the further information of a place; its gallery paged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kOpenPlaceCard = "tap Places\ntap Bodegón 1830\n";

class MyPlacesTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override { copyInSampleGuide(); }
};

TEST_F(MyPlacesTest, PlacesFiledInTwoListsAreShownDeletedAndKeptAfterARestart) {
  const auto run = runScript(kOpenPlaceCard +
                             "swipe up\n"
                             "tap Add to my places\n"
                             "tap Favourite\n"
                             "tap Visited\n"
                             "tap Done\n"
                             "tap [back]\n"
                             "tap Café Obispo 52\n"
                             "swipe up\n"
                             "tap Add to my places\n"
                             "tap Favourite\n"
                             "tap Done\n"
                             "tap [back]\n"
                             "tap [menu]\n"
                             "tap My places\n"  // 15
                             "tap Visited\n"
                             "tap To visit\n"
                             "tap Favourites\n"
                             "swipe left Café Obispo 52\n"
                             "tap [delete]\n"  // 20
                             "wait 1\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  const std::string favourites = run.step(15).screen;
  EXPECT_THAT(favourites, HasSubstr("nav \"My places\" left \"[menu]\" right \"Edit\"\n"));
  EXPECT_THAT(favourites, HasSubstr("segments [\"Favourites\"] \"Visited\" \"To visit\"\n"));
  EXPECT_THAT(favourites, HasSubstr("row [0,0] \"Bodegón 1830\" "));
  EXPECT_THAT(favourites, HasSubstr("row [1,0] \"Café Obispo 52\" "));
  const std::string visited = run.step(16).screen;
  EXPECT_THAT(visited, HasSubstr("segments \"Favourites\" [\"Visited\"] \"To visit\"\n"));
  EXPECT_THAT(visited, HasSubstr("row [0,0] \"Bodegón 1830\" "));
  EXPECT_THAT(visited, Not(HasSubstr("Café Obispo 52")));
  const std::string toVisit = run.step(17).screen;
  EXPECT_THAT(toVisit, HasSubstr("label \"[to-visit]\"\n"));
  EXPECT_THAT(toVisit, HasSubstr("Open a place and tap [my-places] to keep it for a visit."));
  EXPECT_THAT(toVisit, HasSubstr("button \"Explore places\"\n"));
  EXPECT_THAT(run.step(19).screen, HasSubstr("button \"[delete]\""));
  EXPECT_THAT(run.step(20).screen, Not(HasSubstr("Café Obispo 52")));
  EXPECT_THAT(run.step(20).screen, HasSubstr("row [0,0] \"Bodegón 1830\" "));

  // A new process: the delete was written, and only to the favourites.
  const auto again = runScript("tap [menu]\ntap My places\ntap Visited\n");
  ASSERT_EQ(again.result.exitCode, 0) << again.result.out;
  EXPECT_THAT(again.step(1).screen, HasSubstr("row [0,0] \"Bodegón 1830\" "));
  EXPECT_THAT(again.step(1).screen, Not(HasSubstr("Café Obispo 52")));
  EXPECT_THAT(again.step(2).screen, HasSubstr("row [0,0] \"Bodegón 1830\" "));
  EXPECT_THAT(again.step(2).screen, Not(HasSubstr("Café Obispo 52")));
}

TEST_F(MyPlacesTest, InEditingModeTheMinusOfANamedRowOpensItsDeleteButton) {
  const auto run = runScript(kOpenPlaceCard +
                             "swipe up\n"
                             "tap Add to my places\n"
                             "tap Favourite\n"
                             "tap Done\n"
                             "tap [back]\n"
                             "tap \"Café Obispo 52\"\n"
                             "swipe up\n"
                             "tap Add to my places\n"
                             "tap Favourite\n"
                             "tap Done\n"
                             "tap [back]\n"
                             "tap [menu]\n"
                             "tap My places\n"
                             "tap Edit\n"  // 15
                             "minus Café Obispo 52\n"
                             "tap [delete]\n"
                             "wait 1\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_THAT(run.step(7).screen, HasSubstr("nav \"Café Obispo 52\""));
  EXPECT_THAT(run.step(15).screen, HasSubstr("row [1,0] \"Café Obispo 52\" "));
  EXPECT_THAT(run.step(16).answer, HasSubstr("tapped button \"\u2212\""));
  EXPECT_THAT(run.step(16).screen,
              HasSubstr("entre B y 30\" button \"\u2212\" button \"[delete]\"\n"));
  EXPECT_THAT(run.step(17).screen, Not(HasSubstr("Café Obispo 52")));
  EXPECT_THAT(run.step(17).screen, HasSubstr("row [0,0] \"Bodegón 1830\" "));
}

TEST_F(MyPlacesTest, AnEmptyListLeadsBackToTheDiscoverTab) {
  const auto run = runScript("tap [menu]\ntap My places\ntap Explore places\nwait 1\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_THAT(run.step(1).screen, HasSubstr("label \"[favorite]\"\n"));
  EXPECT_THAT(run.step(3).screen, HasSubstr("screen BuscarViewController"));
  EXPECT_THAT(run.step(3).screen, HasSubstr("tabs [\"Discover\"]"));
}

// The list reloads a moment after a delete; when the delete took the list's last place, the
// reload shows the empty list's explanation, in the delete's own answer. Run as a script and,
// in the plain build, typed through a pipe on the real clock (under the sanitizers the list may
// rightly still be coming when the row is swiped, as the README transcripts' tests note).
TEST_F(MyPlacesTest, TheReloadAfterADeleteShowsInTheDeletesAnswer) {
  const std::string addFavourite = kOpenPlaceCard +
                                   "swipe up\n"
                                   "tap Add to my places\n"
                                   "tap Favourite\n"
                                   "tap Done\n"
                                   "tap [back]\n";
  const std::string deleteIt =
      "tap [menu]\n"
      "tap My places\n"
      "wait 1\n"
      "swipe left Bodegón 1830\n"
      "tap [delete]\n";
  const test::ScriptedRun scripted = runScript(addFavourite + deleteIt);
  std::vector<test::ScriptedRun> runs{scripted};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  ASSERT_EQ(runScript(addFavourite).result.exitCode, 0);
  runs.push_back(test::splitOutput(runTyped(deleteIt + "quit\n")));
#endif
  for (const test::ScriptedRun& run : runs) {
    SCOPED_TRACE(&run == &runs.front() ? "script" : "typed");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
    ASSERT_GE(run.steps.size(), 5u) << run.result.out;
    const size_t last = run.steps.size() - 1;
    EXPECT_THAT(run.step(last - 2).screen, HasSubstr("row [0,0] \"Bodegón 1830\" "));
    const std::string& deleted = run.step(last).screen;
    EXPECT_EQ(run.step(last).command, "tap [delete]");
    EXPECT_THAT(deleted, Not(HasSubstr("Bodegón 1830")));
    EXPECT_THAT(deleted, HasSubstr("label \"[favorite]\"\n"));
    EXPECT_THAT(deleted, HasSubstr("button \"Explore places\"\n"));
    EXPECT_THAT(deleted, Not(HasSubstr("still coming")));
  }
}

TEST_F(MyPlacesTest, TheMenuOpensItsSectionsAndMoreInformationListsThePlacesServices) {
  const auto run = runScript(kOpenPlaceCard +
                             "swipe up\n"
                             "tap Menu\n"  // 3
                             "tap STARTERS\n"
                             "tap DESSERTS\n"
                             "tap [back]\n"
                             "tap More information\n"  // 7
                             "tap [back]\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  const std::string menu = run.step(3).screen;
  EXPECT_THAT(menu, HasSubstr("nav \"Menu\" left \"[back]   \"\n"));
  EXPECT_THAT(menu, HasSubstr("screen MenuTableViewController"));
  EXPECT_THAT(menu, HasSubstr("\"DESSERTS\" \"[collapse]\"\n"));
  EXPECT_THAT(menu, HasSubstr("\"Bread pudding\" \"5.25\"\n"));
  EXPECT_THAT(menu, HasSubstr("\"STARTERS\" \"[expand]\"\n"));
  EXPECT_THAT(run.step(4).screen, HasSubstr("\"STARTERS\" \"[collapse]\"\n"));
  EXPECT_THAT(run.step(4).screen, HasSubstr("\"Black bean soup\" \"2.75\"\n"));
  EXPECT_THAT(run.step(5).screen, HasSubstr("\"DESSERTS\" \"[expand]\"\n"));
  EXPECT_THAT(run.step(5).screen, Not(HasSubstr("Bread pudding")));
  EXPECT_THAT(run.step(6).screen, HasSubstr("screen LugarTableViewController"));
  const std::string info = run.step(7).screen;
  EXPECT_THAT(info, HasSubstr("nav \"More information\" left \"[back]   \"\n"));
  EXPECT_THAT(info, HasSubstr("\"SERVICES\" \""));
  EXPECT_THAT(info, HasSubstr("\"PAYMENT\" \""));
  EXPECT_THAT(run.step(8).screen, HasSubstr("screen LugarTableViewController"));
}

// A menu section scrolls to the top of the list 0.3 s after it opens, in a 0.3 s animation: the
// answer shows the section open and the list where it scrolls to, with nothing still coming (a
// person's answer does not wait for the scroll's end, which changes nothing on screen). Typed
// through a pipe on the real clock in the plain build (under the sanitizers the search's results
// may rightly still be coming when the row is tapped, as the README transcripts' tests note), and
// run as a script.
TEST_F(MyPlacesTest, AnOpenedMenuSectionShowsWhereItsListScrollsTo) {
  const std::string commands =
      "tap [search]\ntype Tropical\ntap Cafe Tropical\nswipe up\ntap Menu\n"
      "tap MAIN COURSES\ntap STARTERS\n";
  std::vector<test::ScriptedRun> runs{runScript(commands)};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  runs.push_back(test::splitOutput(runTyped(commands + "quit\n")));
#endif
  for (const test::ScriptedRun& run : runs) {
    SCOPED_TRACE(&run == &runs.front() ? "script" : "typed");
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out;
    ASSERT_EQ(run.steps.size(), 7u) << run.result.out;
    EXPECT_THAT(run.step(5).screen, HasSubstr("\"MAIN COURSES\" \"[collapse]\"\n"));
    const test::ProgramStep& starters = run.step(6);
    EXPECT_EQ(starters.answer, "tapped row [3,0] \"STARTERS | [expand]\"");
    EXPECT_THAT(starters.screen, HasSubstr("\"STARTERS\" \"[collapse]\"\n"));
    EXPECT_THAT(starters.screen, HasSubstr("\"Fried plantains\" \"10.25\"\n"));
    EXPECT_THAT(starters.screen, Not(HasSubstr("still coming")));
  }
}

TEST_F(MyPlacesTest, TheWebSiteRowOpensThePlacesPageOnTheMakersSite) {
  const auto run = runScript(
      "tap Places\nswipe up\ntap El Rincón de Ángela\nswipe up\ntap More information\n"
      "tap WEB SITE\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_THAT(run.step(4).screen, HasSubstr("\"WEB SITE\" \"El Rincón de Ángela\""));
  EXPECT_THAT(run.step(5).answer,
              HasSubstr("; opened \"https://www.zarbuto.example/en/lugares/restaurant/1/\""));
}

TEST_F(MyPlacesTest, TheGalleryPagesThroughThePicturesWithTheirCaptions) {
  const auto run = runScript(kOpenPlaceCard +
                             "swipe left\n"  // 2
                             "swipe left\n"
                             "swipe left\n"
                             "swipe right\n"
                             "tap [back]\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_THAT(run.step(2).screen, HasSubstr("screen UIPageViewController \"page 1 of 2\"\n"));
  EXPECT_THAT(run.step(2).screen, HasSubstr("label \"View 1 of the dining room\"\n"));
  EXPECT_THAT(run.step(3).screen, HasSubstr("\"page 2 of 2\""));
  EXPECT_THAT(run.step(4).screen, HasSubstr("\"page 2 of 2\"")) << "no page after the last";
  EXPECT_THAT(run.step(5).screen, HasSubstr("\"page 1 of 2\""));
  EXPECT_THAT(run.step(6).screen, HasSubstr("screen LugarTableViewController"));
}

}  // namespace
