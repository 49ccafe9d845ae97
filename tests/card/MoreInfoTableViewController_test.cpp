/*
 * Tests the more-information screen, first through its pure helpers and then as a
 * MoreInfoTableViewController pushed over a card. moreInfoCells turns a MoreInfo into the list of
 * cell kinds that the controller keeps in cells and shows, one per row of section 0. The web and
 * e-mail rows open URLs built by the two link helpers. The advertising row opens a campaign URL
 * and reports analytics events through the fixture's services. The fixture fixes the WebSite
 * deployment setting so page links have a known root.
 */
#include "card/MoreInfoTableViewController.h"

#include <gtest/gtest.h>

#include "CardFixture.h"
#include "card/MoreInfoTableViewCell.h"
#include "platform/foundation/Deployment.h"
#include "platform/foundation/Localization.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UserInput.h"
#include "ui/Globals.h"

namespace {

using card_test::CardTest;
using platform::UserInput;
using M = MoreInfoCellType;

// Casa Pepe: web page "casa/pepe", two e-mail addresses, a service, a payment option and a
// group; La Bodeguita: only a group; El Aljibe ("Bar & Grill"): an address that tries to add a
// header.
guide::GuideDescription infoGuide() {
  guide::GuideDescription d = card_test::cardGuide();
  d.restaurants[0].profile_url = "casa/pepe";
  d.restaurants[0].email = "pepe@casa.cu, reservas@casa.cu";
  d.restaurants[0].rest_group_id = 1;
  d.restaurants[1].rest_group_id = 1;
  d.restaurants[2].name = "Bar & Grill";
  d.restaurants[2].email = "bar@grill.cu?bcc=spy@example.com";
  d.restaurants_service_types = {{100, 2}};
  d.restaurants_payment_types = {{100, 1}};
  return d;
}

class MoreInfoTest : public CardTest {
 protected:
  // Set in the constructor so the root is in place before any screen builds a page link from it.
  MoreInfoTest() { platform::overrideDeploymentSettingForTests("WebSite", "https://guia.example"); }

  std::shared_ptr<MoreInfoTableViewController> open(int64_t rid) {
    // Only the first call in a test loads the guide.
    if (!restaurants_) useGuide(infoGuide());
    openCard(rid);
    auto screen = platform::UIStoryboard::storyboardWithName("Lugar")
                      ->instantiate<MoreInfoTableViewController>("more-info-view-controller");
    screen->rid = rid;
    nav_->pushViewController(screen, false);
    platform::runUntilIdle();
    screen->tableView().layoutIfNeeded();
    return screen;
  }

  static std::shared_ptr<MoreInfoTableViewCell> infoCell(MoreInfoTableViewController& screen,
                                                         int row) {
    // Null when the row's cell is of another class.
    return std::dynamic_pointer_cast<MoreInfoTableViewCell>(
        screen.tableView().cellForRowAtIndexPath({0, row}));
  }
  std::vector<std::string> opened() {
    return platform::UIApplication::sharedApplication().openedURLs();
  }
};

TEST(MoreInfoCellsTest, RowsComeInGroupsBetweenSeparators) {
  MoreInfo groupOnly;
  groupOnly.rest_group = "Grupo Sol";
  // The first block holds web site, e-mail and the three option lists between two separators, and
  // it keeps those separators even when it is empty. A group adds a second block closed by its own
  // separator. The advertising cell follows only when the second argument is true.
  EXPECT_EQ(
      moreInfoCells(groupOnly, true),
      (std::vector<M>{M::separator, M::separator, M::restGroup, M::separator, M::advertising}));
  MoreInfo webAndMail;
  webAndMail.website = "a/b";
  webAndMail.emails = {"a@b.cu"};
  EXPECT_EQ(moreInfoCells(webAndMail, false),
            (std::vector<M>{M::separator, M::website, M::email, M::separator}));
  MoreInfo all = webAndMail;
  all.service_types = {"x"};
  all.place_options = {"y"};
  all.payment_options = {"z"};
  EXPECT_EQ(moreInfoCells(all, false),
            (std::vector<M>{M::separator, M::website, M::email, M::serviceTypes, M::placeOptions,
                            M::paymentOptions, M::separator}));
  EXPECT_EQ(moreInfoCells(MoreInfo{}, false), (std::vector<M>{M::separator, M::separator}));
}

TEST(MoreInfoLinksTest, ThePlacesPageOnTheWebSite) {
  // A path of exactly two slash-separated parts becomes root/language/first/restaurant/second/,
  // even when the second part is empty as in "a/". Any other path is kept whole, as with "abc" and
  // "a/b/c". A trailing slash on the root is not doubled, and spaces and non-ASCII characters are
  // percent-encoded.
  struct Case {
    std::string root, path, url;
  } cases[] = {
      {"http://guia.example", "a/b", "http://guia.example/es/a/restaurant/b/"},
      {"http://guia.example/", "abc", "http://guia.example/es/abc/"},
      {"http://guia.example", "a/b/c", "http://guia.example/es/a/b/c/"},
      {"http://guia.example", "a/", "http://guia.example/es/a/restaurant//"},
      {"http://guia.example", "café sol/x", "http://guia.example/es/caf%C3%A9%20sol/restaurant/x/"},
  };
  for (const Case& c : cases) {
    auto url = moreInfoWebsiteURL(c.root, "es", c.path);
    ASSERT_TRUE(url) << c.path;
    EXPECT_EQ(url->absoluteString(), c.url);
  }
}

TEST(MoreInfoLinksTest, TheMailSubjectAndAddressCannotAddToTheLink) {
  // The subject is percent-encoded, & included, so it cannot start another query field. A ? inside
  // the address becomes %3F, so the subject is the only query. Without a subject the link has no
  // query at all.
  EXPECT_EQ(moreInfoMailURL("bar@grill.cu", "Bar & Grill")->absoluteString(),
            "mailto:bar@grill.cu?subject=Bar%20%26%20Grill");
  EXPECT_EQ(moreInfoMailURL("bar@grill.cu?bcc=spy@example.com", "Sol")->absoluteString(),
            "mailto:bar@grill.cu%3Fbcc=spy@example.com?subject=Sol");
  EXPECT_EQ(moreInfoMailURL("a@b.cu", std::nullopt)->absoluteString(), "mailto:a@b.cu");
  EXPECT_EQ(moreInfoMailURL("a@b.cu", "Café")->absoluteString(), "mailto:a@b.cu?subject=Caf%C3%A9");
}

TEST_F(MoreInfoTest, ShowsThePlacesInformationInGroups) {
  auto screen = open(100);
  // Place 100 has no place options, so that kind is absent. Its group makes the second block, and
  // the advertising row ends the list.
  EXPECT_EQ(screen->cells,
            (std::vector<M>{M::separator, M::website, M::email, M::serviceTypes, M::paymentOptions,
                            M::separator, M::restGroup, M::separator, M::advertising}));
  struct Row {
    int row;
    std::string header, value;
    bool last;
    bool link;
  } rows[] = {{1, "WEB SITE", "Casa Pepe", false, true},
              {2, "E-MAIL", "pepe@casa.cu, reservas@casa.cu", false, true},
              {3, "SERVICES", "Delivery", false, false},
              {4, "PAYMENT", "Cash", true, false},
              {6, "RESTAURANT GROUP", "Sun Group", true, false}};
  for (const Row& r : rows) {
    auto cell = infoCell(*screen, r.row);
    ASSERT_TRUE(cell) << r.row;
    EXPECT_EQ(cell->headerLabel.lock()->text(), r.header);
    EXPECT_EQ(cell->label.lock()->text(), r.value);
    // The last row of each block reports last() and has its shadow constraint at 0; the other rows
    // inset the shadow by 30.
    EXPECT_EQ(cell->last(), r.last) << r.row;
    EXPECT_EQ(cell->shadowLeftConstraint.lock()->constant(), r.last ? 0 : 30) << r.row;
    // Link rows use the accent colour and the default selection style. The other rows reuse the
    // header's colour and show no selection highlight.
    EXPECT_EQ(cell->label.lock()->textColor(),
              r.link ? Globals::colourD95b43() : cell->headerLabel.lock()->textColor());
    EXPECT_EQ(cell->selectionStyle(), r.link ? platform::UITableViewCellSelectionStyle::defaultStyle
                                             : platform::UITableViewCellSelectionStyle::none);
  }
  auto ad = screen->tableView().cellForRowAtIndexPath({0, 8});
  EXPECT_EQ(ad->viewWithTagAs<platform::UILabel>(2)->text(), "Ad");
  EXPECT_EQ(ad->viewWithTag(3)->layer().cornerRadius(), 4);
  EXPECT_EQ(screen->titleLabel->text(), "More information");
  EXPECT_EQ(screen->navigationItem().leftBarButtonItem()->title(), "P   ");
  platform::Localization::shared().setCurrentLanguage("es");
  EXPECT_EQ(screen->titleLabel->text(), "Más información");
}

TEST_F(MoreInfoTest, TapsOpenThePageTheMessageAndTheCampaign) {
  auto screen = open(100);
  auto& table = screen->tableView();
  // The web row opens the page in the current language, "en". The e-mail row writes to the first
  // of the two listed addresses only, with the place's name as subject.
  UserInput::tapRow(table, {0, 1});
  UserInput::tapRow(table, {0, 2});
  // Cleared so only the event from the advertising tap is compared.
  services().calls.clear();
  UserInput::tapRow(table, {0, 8});
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://guia.example/en/casa/restaurant/pepe/",
                                                "mailto:pepe@casa.cu?subject=Casa%20Pepe",
                                                "https://example.cu"}));
  EXPECT_EQ(services().calls,
            (std::vector<std::string>{"sendAnalyticsEvent(ADV Campaigns,Action,+Info,40)"}));
  // Rows keep their selection; the other rows do nothing.
  EXPECT_EQ(table.indexPathsForSelectedRows().size(), 1u);
  // Row 3 is not a link, so the count of opened URLs stays at three.
  UserInput::tapRow(table, {0, 3});
  EXPECT_EQ(opened().size(), 3u);
}

TEST_F(MoreInfoTest, AMessageToAPlaceCalledBarAndGrillStaysOneAddressWithItsWholeSubject) {
  auto screen = open(102);
  ASSERT_EQ(screen->cells[1], M::email);
  UserInput::tapRow(screen->tableView(), {0, 1});
  EXPECT_EQ(opened(), (std::vector<std::string>{
                          "mailto:bar@grill.cu%3Fbcc=spy@example.com?subject=Bar%20%26%20Grill"}));
}

TEST_F(MoreInfoTest, APlaceWithoutInformationShowsTheSeparatorsAndTheCampaign) {
  auto screen = open(103);
  // Place 103 has nothing to show: both separators stay and the advertising row follows.
  EXPECT_EQ(screen->cells, (std::vector<M>{M::separator, M::separator, M::advertising}));
  services().calls.clear();
  // Displaying the advertising cell again reports another Show event.
  screen->tableView().reloadData();
  screen->tableView().layoutIfNeeded();
  EXPECT_EQ(services().calls,
            (std::vector<std::string>{"sendAnalyticsEvent(ADV Campaigns,Show,+Info,40)"}));
}

}  // namespace
