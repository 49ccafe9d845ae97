// The discover tab of the search screen: its rows, what they show and what a tap does.
#include "browse/DescubreTableViewController.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BrowseFixture.h"
#include "app/AppKeys.h"
#include "browse/BrowseKeys.h"
#include "browse/BuscarViewController.h"
#include "browse/DescubreTableViewCell.h"
#include "core/ScreenWork.h"
#include "core/SharedQueue.h"
#include "database/Restaurants.h"
#include "guide/Picture.h"
#include "platform/device/CommandInterpreter.h"
#include "platform/device/ScreenDump.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/WorkUnderWay.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UserInput.h"
#include "support/DiscoverRowsText.h"
#include "support/Gate.h"
#include "support/PictureQueueHold.h"
#include "ui/FortuneOverlay.h"

namespace {

using platform::NSIndexPath;
using platform::UserInput;
using testing::HasSubstr;

guide::GuideDescription discoverGuide() {
  auto d = test::browseGuide();
  for (auto& r : d.restaurants) {
    if (r.id == 101) r.address = "Calle A & B <2> ]]> fin";
  }
  const guide::Bytes picture = guide::makePng(32, 16, 0x336699);
  d.restaurants_promoted = {{1, 100, "2030-01-01", picture},
                            {2, 101, "2030-01-01", picture},
                            {3, 105, "2030-01-01", guide::Bytes{1, 2, 3}},  // not a picture
                            {4, 102, "2030-01-01", picture}};               // Matanzas
  d.app_campaigns = {{1, "tip", "Una fortuna", "A fortune", 1, "2099-12-31"},
                     {2, "url", "https://ejemplo.cu/es", "https://ejemplo.cu/en", 2, "2099-12-31"}};
  // A guide's pictures are JPEG or PNG: a bitmap is no picture, even of the form the app reads
  // for its own images.
  d.app_campaign_images = {{10, 1, "any", picture},
                           {20, 2, "any", guide::makeBmp(32, 16, 0x336699)}};
  return d;
}

class DiscoverListTest : public test::BrowseTest {
 protected:
  void open(const guide::GuideDescription& guide = discoverGuide()) {
    writeGuide(guide);
    platform::NSUserDefaults::standardUserDefaults().setInteger(browsekeys::kProvince, 1);
    screen_ = instantiate<BuscarViewController>("Buscar", "search-view-controller");
    ASSERT_TRUE(screen_);
    nav_ = showInNavigation(screen_);
    finishWork();
    list_ = screen_->descubreVC;
    ASSERT_TRUE(list_);
  }
  // The row showing the place (or campaign, by ad_id), found by scrolling to it.
  std::shared_ptr<platform::UITableViewCell> rowOf(DiscoverRow::Kind kind, int64_t id) {
    const auto& rows = list_->rows();
    for (size_t r = 0; r < rows.size(); ++r) {
      if (rows[r].kind != kind) continue;
      const int64_t rowId = kind == DiscoverRow::Kind::promo ? list_->promos()[rows[r].index].rid
                                                             : list_->ads()[rows[r].index].ad_id;
      if (rowId != id) continue;
      const NSIndexPath path = NSIndexPath::indexPathForRow(int(r), 0);
      list_->tableView().scrollToRowAtIndexPath(path, platform::UITableViewScrollPosition::top,
                                                false);
      list_->tableView().layoutIfNeeded();
      finishWork();  // the rows' pictures are made off the main thread
      return list_->tableView().cellForRowAtIndexPath(path);
    }
    return nullptr;
  }
  NSIndexPath pathOf(const std::shared_ptr<platform::UITableViewCell>& cell) {
    return *list_->tableView().indexPathForCell(cell.get());
  }

  std::shared_ptr<BuscarViewController> screen_;
  std::shared_ptr<platform::UINavigationController> nav_;
  std::shared_ptr<DescubreTableViewController> list_;
};

TEST_F(DiscoverListTest, PromotionsOfTheProvinceInterleaveWithTheCampaigns) {
  open();
  EXPECT_EQ(test::discoverRowsText(list_->rows()), "P0 P1 A0 P2 A1");
  EXPECT_EQ(list_->title(), "Discover");
  // Rows W×150/320 and W×154/324 high.
  const double width = list_->tableView().frame().width();
  EXPECT_DOUBLE_EQ(list_->heightForRowAtIndexPath(list_->tableView(), NSIndexPath{0, 0}),
                   width * 150 / 320);
  EXPECT_DOUBLE_EQ(list_->heightForRowAtIndexPath(list_->tableView(), NSIndexPath{0, 2}),
                   width * 154 / 324);
}

// The places the list's promotions are of, in order of place.
std::vector<int64_t> promotedPlaces(const DescubreTableViewController& list) {
  std::vector<int64_t> places;
  for (const Promo& promo : list.promos()) places.push_back(promo.rid);
  std::sort(places.begin(), places.end());
  return places;
}

TEST_F(DiscoverListTest, AfterAReloadTheRowsAreReadOffTheMainThreadAndShownOnceRead) {
  open();
  ASSERT_EQ(promotedPlaces(*list_), (std::vector<int64_t>{100, 101, 105}));
  ASSERT_EQ(platform::workAwaited(ScreenWork::kPlaces), 0u);
  // A newer guide promotes fewer places of the province. The notification of its reload
  // reaches the list (at once, on the main thread): the list keeps its rows, and the new ones
  // are work under way for the list on screen until they are shown.
  auto newer = discoverGuide();
  newer.restaurants_promoted = {{8, 105, "2030-01-01", std::nullopt},
                                {9, 100, "2030-01-01", std::nullopt}};
  writeGuideDated(newer, "20170401");
  Restaurants::shared()->reload();
  platform::NSNotificationCenter::defaultCenter().post(browsekeys::kRestaurantsDidReload);
  EXPECT_EQ(promotedPlaces(*list_), (std::vector<int64_t>{100, 101, 105}));
  EXPECT_EQ(platform::workAwaited(ScreenWork::kPlaces), 1u);
  finishWork();
  EXPECT_EQ(promotedPlaces(*list_), (std::vector<int64_t>{100, 105}));
  EXPECT_EQ(test::discoverRowsText(list_->rows()), "P0 P1 A0 A1");
  EXPECT_EQ(platform::workAwaited(ScreenWork::kPlaces), 0u);

  // A rebuild asked for while the rows are read wins: the province changes, and the rows read
  // for the one before are not shown.
  platform::NSNotificationCenter::defaultCenter().post(browsekeys::kRestaurantsDidReload);
  platform::NSUserDefaults::standardUserDefaults().setInteger(browsekeys::kProvince, 2);
  platform::NSNotificationCenter::defaultCenter().post(appkeys::kReloadRestaurantsNotification);
  EXPECT_TRUE(promotedPlaces(*list_).empty());
  finishWork();
  EXPECT_TRUE(promotedPlaces(*list_).empty());
  EXPECT_EQ(test::discoverRowsText(list_->rows()), "A0 A1");
}

// An answer given while the rows of a reloaded guide are being read shows the list's loading
// state with its line, never the earlier guide's rows as if they were the answer; the new rows
// show once read.
TEST_F(DiscoverListTest, AnAnswerWhileAReloadedGuidesRowsAreReadShowsTheLoadingState) {
  open();
  ASSERT_EQ(list_->tableView().numberOfRowsInSection(0), 5);
  auto newer = discoverGuide();
  newer.restaurants_promoted = {{8, 105, "2030-01-01", std::nullopt}};
  writeGuideDated(newer, "20170401");
  Restaurants::shared()->reload();
  // The shared queue runs one operation at a time, and the first holds it: the rows' read waits.
  testsupport::Gate held;
  sharedOperationQueue().setMaxConcurrentOperationCount(1);
  sharedOperationQueue().addOperation([&held] { held.wait(); });
  platform::NSNotificationCenter::defaultCenter().post(browsekeys::kRestaurantsDidReload);
  platform::BackgroundWork background;
  background.waitForAll = false;
  background.answerWork = {{std::string(ScreenWork::kPlaces), "the list of places"}};
  platform::CommandInterpreter person(background);
  ASSERT_TRUE(person.performLine("screen"));
  EXPECT_EQ(person.stillComing(), "still coming: the list of places (screen or wait 1 shows it)");
  EXPECT_TRUE(list_->showsLoading());
  EXPECT_EQ(list_->tableView().numberOfRowsInSection(0), 0);
  held.open();
  sharedOperationQueue().setMaxConcurrentOperationCount(0);  // as the app has it
  finishWork();
  EXPECT_FALSE(list_->showsLoading());
  EXPECT_EQ(test::discoverRowsText(list_->rows()), "P0 A0 A1");
  EXPECT_EQ(list_->tableView().numberOfRowsInSection(0), 3);
}

TEST_F(DiscoverListTest, RowsShowGuideTextsWholeAndNoPictureWhenItDoesNotDecode) {
  open();
  auto promo =
      std::dynamic_pointer_cast<DescubreTableViewCell>(rowOf(DiscoverRow::Kind::promo, 101));
  ASSERT_TRUE(promo);
  EXPECT_EQ(promo->titleLabel.lock()->text(), "La Bodeguita");
  EXPECT_EQ(promo->subtitleLabel.lock()->text(), "M Chinese / Calle A & B <2> ]]> fin");
  EXPECT_TRUE(promo->pictureView.lock()->image());
  EXPECT_EQ(promo->badgeLabel.lock()->text(), "Featured");
  auto broken =
      std::dynamic_pointer_cast<DescubreTableViewCell>(rowOf(DiscoverRow::Kind::promo, 105));
  EXPECT_FALSE(broken->pictureView.lock()->image());
  auto ad = std::dynamic_pointer_cast<AdTableViewCell>(rowOf(DiscoverRow::Kind::ad, 2));
  EXPECT_FALSE(ad->adImageView.lock()->image());
  EXPECT_EQ(ad->badgeLabel.lock()->text(), "Ad");
  auto tip = std::dynamic_pointer_cast<AdTableViewCell>(rowOf(DiscoverRow::Kind::ad, 1));
  EXPECT_TRUE(tip->adImageView.lock()->image());
}

// A row's picture is read and decoded off the main thread: the row shows none until it is
// ready, then keeps it until the list is rebuilt, and a rebuild drops the pictures on their way.
TEST_F(DiscoverListTest, RowPicturesArriveFromOffTheMainThread) {
  open();
  auto& table = list_->tableView();
  auto pictureOfRow = [&](int row) {
    auto cell = std::dynamic_pointer_cast<DescubreTableViewCell>(
        table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
    return cell ? cell->pictureView.lock()->image() : nullptr;
  };
  // A promotion whose picture decodes (place 105's does not); each rebuild orders them anew.
  auto decodableRow = [&] {
    for (int row = 0;; ++row) {
      const DiscoverRow& r = list_->rows()[size_t(row)];
      if (r.kind == DiscoverRow::Kind::promo && list_->promos()[r.index].rid != 105) return row;
    }
  };
  table.layoutIfNeeded();
  finishWork();
  ASSERT_TRUE(pictureOfRow(decodableRow()));
  list_->reload();
  EXPECT_FALSE(pictureOfRow(decodableRow()));
  EXPECT_EQ(list_->cachedPictures(), 0u);
  list_->reload();  // rebuilt again before the pictures came: theirs are never shown
  table.layoutIfNeeded();
  finishWork();
  const int row = decodableRow();
  EXPECT_TRUE(pictureOfRow(row));
  const size_t cached = list_->cachedPictures();
  EXPECT_GT(cached, 0u);
  table.reloadData();  // the rows come again from the cache, at once
  EXPECT_TRUE(pictureOfRow(row));
  EXPECT_EQ(list_->cachedPictures(), cached);
}

// A reused row takes its picture from the cache while a load for the row its view showed before
// is still on its way: that load shows nothing, so every row keeps its own picture.
TEST_F(DiscoverListTest, APictureThatArrivesLateNeverLandsInAnotherRow) {
  // Twelve promotions in the province, more than the screen shows, each with a picture of its
  // own width (20 + its identifier), and no campaigns.
  auto d = discoverGuide();
  d.app_campaigns.clear();
  d.app_campaign_images.clear();
  d.restaurants_promoted.clear();
  const std::vector<int64_t> places = {100, 101, 103, 105, 106};
  for (int64_t id = 1; id <= 12; ++id) {
    d.restaurants_promoted.push_back({id, places[size_t(id) % places.size()], "2030-01-01",
                                      guide::makePng(int(20 + id), 16, 0x336699)});
  }
  open(d);
  auto& table = list_->tableView();
  // The visible rows' picture widths: those they show ("-" for none), or those of their own
  // promotions.
  enum class Widths { shown, own };
  auto visible = [&](Widths which) {
    std::string out;
    for (const NSIndexPath& path : table.indexPathsForVisibleRows()) {
      std::string width = "-";
      if (which == Widths::own) {
        width =
            std::to_string(20 + list_->promos()[list_->rows()[size_t(path.row)].index].promo_id);
      } else if (auto cell = std::dynamic_pointer_cast<DescubreTableViewCell>(
                     table.cellForRowAtIndexPath(path))) {
        if (auto picture = cell->pictureView.lock()->image())
          width = std::to_string(picture->pixelWidth());
      }
      out += (out.empty() ? "" : " ") + width;
    }
    return out;
  };
  auto scrollTo = [&](int row) {
    table.scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0),
                                 platform::UITableViewScrollPosition::top, false);
    table.layoutIfNeeded();
  };
  table.layoutIfNeeded();
  finishWork();
  ASSERT_EQ(visible(Widths::shown), visible(Widths::own));  // and now in the cache
  {
    testsupport::PictureQueueHold hold;
    scrollTo(8);  // the top rows' views show rows below, whose pictures wait
    EXPECT_EQ(visible(Widths::shown), "- - - -");
    scrollTo(0);  // back up: the views show the top rows again, from the cache
    EXPECT_EQ(visible(Widths::shown), visible(Widths::own));
  }
  finishWork();  // the pictures of the rows below come, and are dropped
  EXPECT_EQ(visible(Widths::shown), visible(Widths::own));
  scrollTo(8);
  finishWork();
  EXPECT_EQ(visible(Widths::shown), visible(Widths::own));
}

TEST_F(DiscoverListTest, CampaignsActThroughTheLinkActionsAndTheTipShowsTheFortunes) {
  open();
  services().calls.clear();
  auto url = rowOf(DiscoverRow::Kind::ad, 2);
  EXPECT_EQ(services().calls.back(), "sendAnalyticsEvent(ADV Campaigns,Show,Promo,2)");
  UserInput::tapRow(list_->tableView(), pathOf(url));
  EXPECT_EQ(services().calls.back(), "sendAnalyticsEvent(ADV Campaigns,Action,Promo,2)");
  EXPECT_EQ(platform::UIApplication::sharedApplication().openedURLs().back(),
            "https://ejemplo.cu/en");
  auto tip = rowOf(DiscoverRow::Kind::ad, 1);
  UserInput::tapRow(list_->tableView(), pathOf(tip));
  settle();
  auto* overlay = dynamic_cast<FortuneOverlay*>(screen_->presentedViewController().get());
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->fortune(), "A fortune");
}

TEST_F(DiscoverListTest, APromotionOpensItsPlacesCard) {
  open();
  services().calls.clear();
  auto promo = rowOf(DiscoverRow::Kind::promo, 100);
  UserInput::tapRow(list_->tableView(), pathOf(promo));
  settle();
  EXPECT_THAT(platform::dumpScreen(), HasSubstr("screen LugarTableViewController"));
  EXPECT_THAT(platform::dumpScreen(), HasSubstr("Casa Pepe"));
  EXPECT_THAT(services().calls, testing::Contains("sendAnalyticsEvent(Navigation,Tapped,Promo,1)"));
}

TEST_F(DiscoverListTest, ScrollingSlidesEveryVisiblePictureTogether) {
  open();
  auto& table = list_->tableView();
  auto offsetOf = [&](int row) {
    auto cell = std::dynamic_pointer_cast<DescubreTableViewCell>(
        table.cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
    return cell ? cell->parallaxYConstraint.lock()->constant() : -999.0;
  };
  // The list is shorter than the screen: the pictures stay at minus half their travel (40).
  UserInput::scroll(table, {0, 10});
  EXPECT_EQ(offsetOf(0), -20);
  EXPECT_EQ(offsetOf(1), -20);
}

}  // namespace
