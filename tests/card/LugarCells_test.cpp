/*
 * Checks that each row of a place card shows the guide's data for that place and for no other
 * place. Cards are opened by place id through the CardTest fixture. Each card is read either as
 * row summaries ("kind: texts") from rows() or by finding views by tag in the cell that cellOf()
 * returns. The tests cover the rows per place, the header picture, the detail rows' markers and
 * shadow insets, the campaign row's scaling and analytics, the note row, and a card opened with no
 * place.
 */
#include <gtest/gtest.h>

#include "CardFixture.h"
#include "platform/uikit/UIImageView.h"
#include "ui/Globals.h"
#include "ui/ShadowedCell.h"

namespace {

using card_test::CardTest;
using platform::UIImageView;
using platform::UILabel;
using T = LugaresCellType;

// Looks up a cell subview by its tag and casts it to UILabel. Each tag number is the one that
// row's prototype uses, such as tag 3 for the address marker.
std::shared_ptr<UILabel> label(const std::shared_ptr<platform::UITableViewCell>& cell, int tag) {
  return cell->viewWithTagAs<UILabel>(tag);
}

// Place 100 has gallery pictures, offers and a menu, so it gets those rows and a description.
// Place 101 has none of these and gets a separator and an advertising row instead. Both cards end
// with the same notes and my-places tail.
TEST_F(CardTest, EveryRowShowsWhatTheGuideHoldsForThePlaceAndNothingOfAnother) {
  auto pepe = openCard(100);
  EXPECT_EQ(rows(*pepe), (std::vector<std::string>{
                             "picture: S Pictures: 3",
                             "address: ADDRESS | Calle 100 | M",
                             "prices: AVERAGE PRICE | Cheap",
                             "cuisines: CUISINES | Creole, Italian",
                             "horario: OPENING HOURS | Every day",
                             "call: T | Call",
                             "description: Creole food & <b>more</b> ]]> end",
                             "gallery: Pictures | 3",
                             "offers: Offers | 2",
                             "menu: Menu",
                             "moreInfo: More information",
                             "separator:",
                             "notes: MY NOTES ON CASA PEPE",
                             "separator:",
                             "myPlaces: AAdd to my places",
                         }));
  // Place 101 has no phone numbers, so its call row shows a different first label and "No phone
  // numbers".
  auto bodeguita = openCard(101);
  EXPECT_EQ(rows(*bodeguita), (std::vector<std::string>{
                                  "picture:",
                                  "address: ADDRESS | Calle 101",
                                  "prices: AVERAGE PRICE | Medium",
                                  "cuisines: CUISINES | Chinese",
                                  "horario: OPENING HOURS",
                                  "call: s | No phone numbers",
                                  "separator:",
                                  "advertising: Ad",
                                  "moreInfo: More information",
                                  "separator:",
                                  "notes: MY NOTES ON LA BODEGUITA",
                                  "separator:",
                                  "myPlaces: AAdd to my places",
                              }));
  // Place 102 is out of service, so row 1 is the outOfService row, and its tag 3 label takes the
  // app colour checked below.
  auto aljibe = openCard(102);
  EXPECT_EQ(rows(*aljibe)[1],
            "outOfService: OUT OF SERVICE | This place is out of service: works | v");
  EXPECT_EQ(label(cellOf(*aljibe, T::outOfService), 3)->textColor(), Globals::colourFdad0e());
  // Pepe's card is read again after two other cards were opened, to show that the cards share no
  // row state.
  EXPECT_EQ(rows(*pepe)[0], "picture: S Pictures: 3") << "the first card still shows its own place";
}

// Pepe's first gallery picture (40x20 at scale 1) fills the tag 1 view, which is also the card's
// galleryImageView. The caption starts with an icon-font run, the tag 5 height constraint keeps
// its prototype value, and the tap recognizer sits on the content view.
TEST_F(CardTest, TheHeaderShowsTheFirstGalleryPictureOrTheProfilePicture) {
  auto pepe = openCard(100);
  auto header = cellOf(*pepe, T::picture);
  EXPECT_EQ(header->viewWithTagAs<UIImageView>(1)->image()->toString(), "image 40x20@1");
  EXPECT_EQ(pepe->galleryImageView.lock(), header->viewWithTagAs<UIImageView>(1));
  auto caption = label(header, 2)->attributedText();
  EXPECT_EQ(caption->attributesAtIndex(0).font->toString(), "Zarbuto-Icons 18") << "the camera";
  EXPECT_EQ(header->viewWithTag(5)
                ->constraintWithIdentifier("picture-cell-height-constraint")
                ->constant(),
            200)
      << "left as the prototype has it";
  const auto& recognizers = header->contentView().gestureRecognizers();
  EXPECT_NE(std::find(recognizers.begin(), recognizers.end(), pepe->imageTapRecognizer),
            recognizers.end());

  // Without gallery pictures: the profile picture (or the bundle's "noimage") re-rendered at
  // scale 2.
  struct Case {
    // The id of the place to open.
    int64_t rid;
    // The expected description of the tag 4 profile image.
    const char* profile;
  };
  // Places without gallery pictures leave the caption empty and set the header height to 230
  // instead of 200.
  for (const Case c :
       {Case{103, "image 24x24@2"}, Case{101, "image 16x16@2"}, Case{102, "image 16x16@2"}}) {
    auto card = openCard(c.rid);
    auto cell = cellOf(*card, T::picture);
    EXPECT_EQ(cell->viewWithTagAs<UIImageView>(4)->image()->toString(), c.profile) << c.rid;
    EXPECT_EQ(label(cell, 2)->text(), "");
    EXPECT_EQ(cell->viewWithTag(5)
                  ->constraintWithIdentifier("picture-cell-height-constraint")
                  ->constant(),
              230);
  }
}

// A broken first gallery picture leaves the header image null. The caption still counts it, so 3 +
// 1 gives 4.
TEST_F(CardTest, AFirstGalleryPictureThatDoesNotDecodeLeavesTheHeaderWithoutAPicture) {
  auto guide = card_test::cardGuide();
  guide.gallery.insert(guide.gallery.begin(), guide::GalleryPicture{5, 100, "Rota", "Broken",
                                                                    std::vector<uint8_t>{4, 5, 6}});
  useGuide(guide);
  auto pepe = openCard(100);
  auto header = cellOf(*pepe, T::picture);
  EXPECT_EQ(header->viewWithTagAs<UIImageView>(1)->image(), nullptr);
  EXPECT_EQ(label(header, 2)->text(), "S Pictures: 4");
}

// Pepe has coordinates, so its address marker (tag 3) shows in colour79BC16 and the address row
// can be selected. The prices row cannot be selected.
TEST_F(CardTest, DetailRowsMarkTheAddressOnlyWithCoordinatesAndCloseTheirGroupAtTheHours) {
  auto pepe = openCard(100);
  auto address = cellOf(*pepe, T::address);
  EXPECT_FALSE(label(address, 3)->isHidden());
  EXPECT_EQ(label(address, 3)->textColor(), Globals::colour79BC16());
  EXPECT_EQ(address->selectionStyle(), platform::UITableViewCellSelectionStyle::defaultStyle);
  EXPECT_EQ(cellOf(*pepe, T::prices)->selectionStyle(),
            platform::UITableViewCellSelectionStyle::none);
  // Reads the leading constant of the shadow constraint. It is positive for rows inside a group
  // and 0 for the rows that close a group.
  auto inset = [&](LugaresCellType kind) {
    auto cell = std::dynamic_pointer_cast<ShadowedCell>(cellOf(*pepe, kind));
    return cell->shadowLeadingConstraint.lock()->constant();
  };
  for (auto kind : {T::address, T::prices, T::cuisines, T::gallery, T::offers, T::menu})
    EXPECT_GT(inset(kind), 0) << lugaresCellTypeName(kind);
  EXPECT_EQ(inset(T::horario), 0);
  EXPECT_EQ(inset(T::moreInfo), 0);

  // Place 101 has no coordinates, so the marker is hidden and the address row cannot be selected.
  // With no phone numbers, both labels of its call row turn light grey.
  auto bodeguita = openCard(101);
  address = cellOf(*bodeguita, T::address);
  EXPECT_TRUE(label(address, 3)->isHidden());
  EXPECT_EQ(address->selectionStyle(), platform::UITableViewCellSelectionStyle::none);
  auto call = cellOf(*bodeguita, T::call);
  EXPECT_EQ(label(call, 1)->text(), "s");
  EXPECT_EQ(label(call, 1)->textColor(), platform::UIColor::lightGrayColor());
  EXPECT_EQ(label(call, 2)->textColor(), platform::UIColor::lightGrayColor());
}

TEST_F(CardTest, TheCampaignRowScalesItsPictureToItsWidthOnceItHasOneAndReportsEachShow) {
  auto card = openCard(101);
  auto ad = cellOf(*card, T::advertising);
  // 200 pixels in a 320-point view: scale 320 / 200.
  EXPECT_EQ(ad->viewWithTagAs<UIImageView>(1)->image()->toString(), "image 125x31.25@1.6");
  // The tag 3 container has corners rounded to 4 and clips its content to them.
  EXPECT_EQ(ad->viewWithTag(3)->layer().cornerRadius(), 4);
  EXPECT_TRUE(ad->viewWithTag(3)->clipsToBounds());
  // A view not laid out yet has no width: the picture keeps scale 1.
  ad->viewWithTag(1)->setFrame({});
  card->tableView().reloadData();  // the row's cell comes back from the reuse pool
  // The same cell object comes back from reuse, so the checks below see the reloaded state.
  EXPECT_EQ(cellOf(*card, T::advertising), ad);
  // Read and decoded again off the main thread: no picture until it is ready.
  EXPECT_EQ(ad->viewWithTagAs<UIImageView>(1)->image(), nullptr);
  // Runs the pending background work; the picture then arrives unscaled at 200x50, scale 1.
  finishWork();
  EXPECT_EQ(ad->viewWithTagAs<UIImageView>(1)->image()->toString(), "image 200x50@1");
  const std::string show = "sendAnalyticsEvent(ADV Campaigns,Show,Profile,40)";
  // Two Show events, one for each time the row was displayed: at opening and at the reload.
  EXPECT_EQ(std::count(services().calls.begin(), services().calls.end(), show), 2);
  // With the tracker off, a further reload and layout must add no event, so the count stays at 2.
  services().tracker = false;
  card->tableView().reloadData();
  card->tableView().layoutIfNeeded();
  EXPECT_EQ(std::count(services().calls.begin(), services().calls.end(), show), 2);
}

// Notes are read from the key "notes_" plus the place id. Only a non-empty string counts as a
// note: an empty string and an integer both leave the text empty and show the placeholder.
TEST_F(CardTest, TheNoteRowShowsAStoredTextElseItsPlaceholder) {
  auto& defaults = platform::NSUserDefaults::standardUserDefaults();
  defaults.setString("notes_100", "Pedir mesa fuera");
  defaults.setString("notes_101", "");
  defaults.setInteger("notes_102", 7);
  struct Case {
    int64_t rid;
    const char* note;
    bool placeholder;
  };
  for (const Case c :
       {Case{100, "Pedir mesa fuera", false}, Case{101, "", true}, Case{102, "", true}}) {
    auto card = openCard(c.rid);
    auto notes = cellOf(*card, T::notes);
    EXPECT_EQ(notes->viewWithTagAs<platform::UITextView>(3)->text(), c.note) << c.rid;
    // The tag 2 placeholder label is visible exactly when no note is shown.
    EXPECT_EQ(!label(notes, 2)->isHidden(), c.placeholder) << c.rid;
  }
}

// A card built straight from the storyboard with no place has zero rows. Asking for a cell still
// returns one, with an empty reuse identifier, and ending editing on an outside text view writes
// nothing to the defaults.
TEST_F(CardTest, ACardWithoutItsPlaceShowsNothing) {
  useGuide();
  auto card =
      platform::UIStoryboard::storyboardWithName("Lugar")->instantiate<LugarTableViewController>(
          LugarTableViewController::kScene);
  auto nav = std::make_shared<platform::UINavigationController>(card);
  auto window = testing_support::showInWindow(nav);
  EXPECT_EQ(card->tableView().numberOfRowsInSection(0), 0);
  auto cell = card->cellForRowAtIndexPath(card->tableView(), {0, 0});
  EXPECT_EQ(cell->reuseIdentifier(), "");
  card->textViewDidEndEditing(*std::make_shared<platform::UITextView>());
  EXPECT_TRUE(platform::NSUserDefaults::standardUserDefaults().persistentDomain().empty());
}

}  // namespace
