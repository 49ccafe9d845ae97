// The place card used as a person does: opened from the places list, every row read against the
// guide, the place filed in favourites and a note written, both found again after a restart; the
// picture page zoomed and turned; the place shared.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "guide/GuideDescription.h"
#include "support/BuildPaths.h"
#include "support/ZarbutoProgram.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// The sample guide's place 10: two gallery pictures, a phone, coordinates and a menu.
constexpr int64_t kPlace = 10;
const std::string kOpenCard = "tap Places\ntap Bodegón 1830\n";

class CardTest : public test::ZarbutoProgramTest {
 protected:
  void SetUp() override {
    copyInSampleGuide();
    sample_ =
        guide::GuideDescription::fromJsonFile(test::sourceDir() + "/resources/sample-guide.json");
  }

  const guide::Restaurant& place() const {
    return *std::find_if(sample_.restaurants.begin(), sample_.restaurants.end(),
                         [](const guide::Restaurant& r) { return r.id == kPlace; });
  }
  // The English name of an entry of a lookup table.
  static std::string nameOf(const std::vector<guide::LookupEntry>& table, int64_t id) {
    for (const auto& e : table)
      if (e.id == id) return e.name_en.value_or("");
    return "";
  }

  guide::GuideDescription sample_;
};

TEST_F(CardTest, EveryRowShowsWhatTheGuideHoldsAndTheNoteAndListsOutliveARestart) {
  const auto run = runScript(kOpenCard +
                             "swipe up\n"
                             "type Mesa junto a la ventana\n"
                             "return\n"
                             "tap Add to my places\n"
                             "tap Favourite\n"
                             "tap Done\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  const guide::Restaurant& p = place();
  std::string cuisines;
  for (const auto& link : sample_.restaurants_cuisines) {
    if (link.restaurant_id != kPlace) continue;
    cuisines += (cuisines.empty() ? "" : ", ") + nameOf(sample_.cuisines, link.other_id);
  }
  size_t pictures = 0;
  for (const auto& g : sample_.gallery) pictures += g.restaurant_id == kPlace;
  const std::string top = run.step(1).screen;
  EXPECT_THAT(
      top,
      HasSubstr("nav \"Bodegón 1830\" [bar black at 30%] left \"[back]   \" right \"[share]\"\n"));
  EXPECT_THAT(top,
              HasSubstr("row [0,0] \"[camera] Pictures: " + std::to_string(pictures) + "\"\n"));
  EXPECT_THAT(top, HasSubstr("row [0,1] \"ADDRESS\" \"" + *p.address + "\" \"[place-marker]\"\n"));
  EXPECT_THAT(top, HasSubstr("row [0,2] \"AVERAGE PRICE\" \"" +
                             nameOf(sample_.price_ranks, *p.price_rank_id) + "\"\n"));
  EXPECT_THAT(top, HasSubstr("row [0,3] \"CUISINES\" \"" + cuisines + "\"\n"));
  EXPECT_THAT(top, HasSubstr("row [0,4] \"OPENING HOURS\" \"" + *p.horario_en + "\"\n"));
  EXPECT_THAT(top, HasSubstr("row [0,5] \"[call]\" \"Call\"\n"));
  EXPECT_THAT(top, HasSubstr("row [0,6] \"" + *p.description_en + "\"\n"));
  const std::string bottom = run.step(2).screen;
  EXPECT_THAT(bottom, HasSubstr("row [0,7] \"Pictures\" \"" + std::to_string(pictures) +
                                "\" disclosure\n        row [0,8] \"Menu\" disclosure\n"
                                "        row [0,9] \"More information\" disclosure\n"));
  EXPECT_THAT(bottom, Not(HasSubstr("\"Offers\""))) << "the place has no offers";
  EXPECT_THAT(bottom, HasSubstr("row [0,11] \"MY NOTES ON BODEGÓN 1830\" text \"\"\n"));
  EXPECT_THAT(run.step(4).screen, HasSubstr("row [0,11] text \"Mesa junto a la ventana\"\n"));
  EXPECT_THAT(run.step(6).screen, HasSubstr("button \"[favorite-full]\\nFavourite\"\n"));
  EXPECT_THAT(run.step(7).screen, Not(HasSubstr("SaveToMyPlacesViewController")));

  // A new process: my places lists the place, its card shows the note and the filed list.
  const auto again = runScript("tap [menu]\ntap My places\ntap [menu]\ntap Search\n" + kOpenCard +
                               "swipe up\ntap Add to my places\n");
  ASSERT_EQ(again.result.exitCode, 0) << again.result.out;
  EXPECT_THAT(again.step(1).screen, HasSubstr("segments [\"Favourites\"]"));
  EXPECT_THAT(again.step(1).screen, HasSubstr("row [0,0] \"Bodegón 1830\" "));
  EXPECT_THAT(again.step(6).screen, HasSubstr("row [0,11] text \"Mesa junto a la ventana\"\n"));
  EXPECT_THAT(again.step(7).screen, HasSubstr("button \"[favorite-full]\\nFavourite\"\n"));
  EXPECT_THAT(again.step(7).screen, HasSubstr("button \"[favorite]\\nVisited\"\n"));
}

TEST_F(CardTest, ThePicturePageZoomsAndTurnsWithTheDevice) {
  const auto run = runScript(kOpenCard +
                             "swipe left\n"
                             "doubletap picture\n"
                             "rotate left\n"
                             "doubletap picture\n"
                             "tap picture\n"
                             "tap picture\n"
                             "tap [back]\n"
                             "rotate left\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  // 800 x 600 in 320 x 568: fitted at 40 %; a double tap zooms to a rectangle of three quarters
  // of the view (133 %).
  EXPECT_THAT(run.step(2).screen,
              HasSubstr("nav \"Bodegón 1830\" left \"[back]\" right \"[share]\"\n"));
  EXPECT_THAT(run.step(2).screen, HasSubstr("picture 800x600 zoom 40%\n"));
  EXPECT_THAT(run.step(3).screen, HasSubstr("picture 800x600 zoom 133%\n"));
  // Turned, the picture fits the new size again: 568 x 320 shows it at 53 %; a double tap zooms
  // in again (a rectangle of 426 x 240 points).
  EXPECT_EQ(run.step(4).answer, "turned the device to landscape left");
  EXPECT_THAT(run.step(4).screen, HasSubstr("picture 800x600 zoom 53%\n"));
  EXPECT_THAT(run.step(5).screen, HasSubstr("picture 800x600 zoom 133%\n"));
  // A single tap hides the bar and the caption, another brings them back.
  EXPECT_THAT(run.step(6).screen, Not(HasSubstr("nav ")));
  EXPECT_THAT(run.step(7).screen,
              HasSubstr("nav \"Bodegón 1830\" left \"[back]\" right \"[share]\"\n"));
  // Closing the gallery brings the card back in portrait, and the card does not turn.
  EXPECT_THAT(run.step(8).screen, HasSubstr("screen LugarTableViewController"));
  EXPECT_EQ(run.step(9).answer, "turned the device to landscape left; the screen stays portrait");
}

TEST_F(CardTest, WithTheBarHiddenTheAnswerSaysATapOnThePictureBringsItBack) {
  const auto run = runScript(kOpenCard +
                             "swipe left\n"
                             "tap picture\n"
                             "tap [back]\n"
                             "tap picture\n"
                             "tap [back]\n");
  EXPECT_EQ(run.result.exitCode, 1) << run.result.out;  // the refused tap
  ASSERT_EQ(run.steps.size(), 7u);
  EXPECT_EQ(run.step(4).answer,
            "tap on bar button \"[back]\" refused: the navigation bar is hidden: tap picture to "
            "show it");
  EXPECT_THAT(run.step(5).screen, HasSubstr("left \"[back]\" right \"[share]\"\n"));
  EXPECT_THAT(run.step(6).screen, HasSubstr("screen LugarTableViewController"));
}

TEST_F(CardTest, SharingThePlaceOffersItsNameAndAddress) {
  const auto run = runScript(kOpenCard + "tap [share]\ntap Copy\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_THAT(run.step(2).screen, HasSubstr("share \"Bodegón 1830\\n" + *place().address +
                                            "\"\n  action \"Copy\"\n  action \"Cancel\"\n"));
  EXPECT_EQ(run.step(3).answer, "tapped share sheet action \"Copy\"");
  EXPECT_THAT(run.step(3).screen, Not(HasSubstr("share ")));
}

TEST_F(CardTest, ACampaignRowOpensItsLinkAndACallRowDialsThePlace) {
  // El Patio de Lucía has no gallery pictures, so its card shows the guide's campaign.
  const auto run = runScript("tap Places\ntap El Patio de Lucía\ntap Ad\ntap Call\ntap +53\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.out;
  EXPECT_EQ(run.step(2).answer, "tapped row [0,7] \"Ad\"; opened \"https://ejemplo.cu/en/guide\"");
  EXPECT_THAT(run.step(4).answer, HasSubstr("; opened \"tel:"));
}

}  // namespace
