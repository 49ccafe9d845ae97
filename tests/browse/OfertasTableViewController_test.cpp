// The offers list in its two modes, as a person sees it (the screen dump).
#include "browse/OfertasTableViewController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BrowseFixture.h"
#include "app/AppKeys.h"
#include "browse/BrowseKeys.h"
#include "core/ScreenWork.h"
#include "platform/device/ScreenDump.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/WorkUnderWay.h"
#include "platform/uikit/UserInput.h"
#include "support/HeldQueue.h"

namespace {

using platform::NSIndexPath;
using platform::UserInput;
using testing::HasSubstr;
using testing::Not;

guide::GuideDescription offersGuide() {
  auto d = test::browseGuide();
  auto add = [&](int64_t id, int64_t rid, std::string name, std::string description,
                 std::optional<double> price, std::string from, std::string to) {
    d.offers.push_back({id, rid, name, name, description, description, price, from, to});
  };
  // Now is 2027-01-15.
  add(1, 105, "Ron & Cola", "<b>2x1</b> ]]> hoy", 12.999, "2027-01-01", "2027-01-15");
  add(2, 100, "Cena", "Para dos", 20, "2027-01-01", "2027-12-31");
  add(3, 100, "Postre", "Gratis", 0, "2027-01-01", "2027-12-31");
  add(4, 100, "Viejo", "Ya no", 5, "2026-01-01", "2027-01-14");
  add(5, 100, "Futuro", "Aún no", 5, "2027-01-16", "2027-12-31");
  add(6, 102, "Mojito", "Dos por uno", 3, "2027-01-01", "2027-12-31");
  return d;
}

// The screen dump without its indentation.
std::string screenLines() {
  std::string out;
  for (char c : platform::dumpScreen()) {
    if (c == ' ' && (out.empty() || out.back() == '\n')) continue;
    out += c;
  }
  return out;
}

class OffersListTest : public test::BrowseTest {
 protected:
  std::shared_ptr<OfertasTableViewController> open(int64_t province, int64_t rid = -1,
                                                   bool inert = false) {
    writeGuide(offersGuide());
    platform::NSUserDefaults::standardUserDefaults().setInteger(browsekeys::kProvince, province);
    auto list =
        instantiate<OfertasTableViewController>("Buscar", OfertasTableViewController::kScene);
    list->rid = rid;
    list->inertRestCard = inert;
    nav_ = showInNavigation(list);
    finishWork();  // the offers are read off the main thread
    return list;
  }
  std::shared_ptr<platform::UINavigationController> nav_;
};

TEST_F(OffersListTest, TheProvincesCurrentOffersComeByPlaceWithTheirPrices) {
  auto list = open(1);
  const std::string screen = screenLines();
  EXPECT_THAT(screen, HasSubstr("section \"CASA PEPE\"\n"
                                "row [0,0] \"Cena / Para dos\" \"20.\" \"00\"\n"
                                "row [0,1] \"Postre / Gratis\"\n"
                                "section \"CASA BLANCA\"\n"
                                "row [1,0] \"Ron & Cola / <b>2x1</b> ]]> hoy\" \"13.\" "
                                "\"00\"\n"))
      << screen;
  EXPECT_THAT(screen, Not(HasSubstr("Viejo")));
  EXPECT_THAT(screen, Not(HasSubstr("Futuro")));
  EXPECT_THAT(screen, Not(HasSubstr("Mojito")));
  // A change of province shows the new province's offers.
  platform::NSUserDefaults::standardUserDefaults().setInteger(browsekeys::kProvince, 2);
  platform::NSNotificationCenter::defaultCenter().post(appkeys::kReloadRestaurantsNotification);
  finishWork();
  EXPECT_THAT(platform::dumpScreen(), HasSubstr("section \"EL ALJIBE\""));
}

TEST_F(OffersListTest, AnOfferOpensItsPlacesOffersWhoseRowOpensTheCard) {
  auto list = open(1);
  services().calls.clear();
  UserInput::tapRow(list->tableView(), NSIndexPath::indexPathForRow(0, 1));
  settle();
  finishWork();
  auto place = std::dynamic_pointer_cast<OfertasTableViewController>(nav_->topViewController());
  ASSERT_TRUE(place);
  EXPECT_EQ(place->rid, 105);
  EXPECT_FALSE(place->inertRestCard);
  EXPECT_EQ(services().calls,
            std::vector<std::string>{"sendAnalyticsEvent(Navigation,Tapped,Offer,1)"});
  const std::string screen = platform::dumpScreen();
  EXPECT_THAT(screen, HasSubstr("nav \"Offers\" left \"P   \"\n"));
  EXPECT_THAT(screen, HasSubstr("row [0,0] \"Casa Blanca\""));
  EXPECT_THAT(screen, HasSubstr("row [1,0] \"Ron & Cola"));
  UserInput::tapRow(place->tableView(), NSIndexPath::indexPathForRow(0, 1));  // an offer: nothing
  EXPECT_EQ(nav_->topViewController(), place);
  UserInput::tapRow(place->tableView(), NSIndexPath::indexPathForRow(0, 0));
  settle();
  EXPECT_THAT(platform::dumpScreen(), HasSubstr("screen LugarTableViewController"));
}

TEST_F(OffersListTest, OnePlacesOffersShowWhateverTheCurrentProvince) {
  // Province 77 is not in the guide (no offers flag); the card names the place's offers anyway.
  auto list = open(77, 100, true);
  EXPECT_EQ(list->tableView().numberOfSections(), 2);
  const std::string screen = screenLines();
  EXPECT_THAT(screen, HasSubstr("table\nrow [0,0] \"Casa Pepe\""));  // no header above it
  EXPECT_THAT(screen,
              HasSubstr("section \"CASA PEPE\"\nrow [1,0] \"Cena / Para dos\" \"20.\" \"00\""));
  // Inert: no arrow, and a tap on the place row does nothing.
  EXPECT_THAT(screen, Not(HasSubstr("\u203a")));
  UserInput::tapRow(list->tableView(), NSIndexPath::indexPathForRow(0, 0));
  settle();
  EXPECT_EQ(nav_->topViewController(), list);
  // Without current offers: the place row alone.
  auto empty = open(1, 103);
  EXPECT_EQ(empty->tableView().numberOfSections(), 1);
  EXPECT_EQ(empty->tableView().numberOfRowsInSection(0), 1);
}

// The offers are read off the main thread: the list keeps its rows for a moment, then shows its
// loading state, never the earlier province's offers as the result; the read is work an answer
// waits for while the list is on screen, and only the newest load asked for is shown.
TEST_F(OffersListTest, OffersLateByMoreThanAMomentShowAsTheLoadingState) {
  auto list = open(1);
  auto queue = std::make_shared<test::HeldQueue>();
  list->setOffersQueue(queue);
  platform::NSUserDefaults::standardUserDefaults().setInteger(browsekeys::kProvince, 2);
  platform::NSNotificationCenter::defaultCenter().post(appkeys::kReloadRestaurantsNotification);
  platform::runUntilIdle();
  ASSERT_EQ(queue->size(), 1u);
  EXPECT_EQ(platform::workAwaited(ScreenWork::kOffers), 1u);
  EXPECT_THAT(screenLines(), HasSubstr("CASA PEPE"));  // a moment: the rows it had
  platform::advance(ListLoading::kDelay);
  EXPECT_TRUE(list->showsLoading());
  EXPECT_EQ(list->tableView().numberOfSections(), 0);
  EXPECT_THAT(screenLines(), HasSubstr("spinner spinning"));
  EXPECT_THAT(screenLines(), Not(HasSubstr("CASA PEPE")));
  // Back to province 1 before the read of province 2 ends: that read is never shown.
  platform::NSUserDefaults::standardUserDefaults().setInteger(browsekeys::kProvince, 1);
  platform::NSNotificationCenter::defaultCenter().post(appkeys::kReloadRestaurantsNotification);
  platform::runUntilIdle();
  ASSERT_EQ(queue->size(), 2u);
  queue->runNewest();
  platform::runUntilIdle();
  EXPECT_FALSE(list->showsLoading());
  EXPECT_THAT(screenLines(), HasSubstr("CASA PEPE"));
  queue->runOldest();  // province 2's, late
  platform::runUntilIdle();
  EXPECT_THAT(screenLines(), HasSubstr("CASA PEPE"));
  EXPECT_THAT(screenLines(), Not(HasSubstr("Mojito")));
  EXPECT_EQ(platform::workUnderWay(ScreenWork::kOffers), 0u);
}

}  // namespace
