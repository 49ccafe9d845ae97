/*
 * Exercises the Restaurants object over guides that the GuideTest fixture writes and opens.
 * Without a guide file, every query answers its empty value. With a guide, the object opens ready
 * and takes the interface language. A language change rebuilds localized briefs and province names
 * but keeps cached pictures and the provinces already handed out. Further checks cover which
 * caches clearCaches empties, that the key stays out of the log, that concurrent first calls to
 * Restaurants::shared share one instance, and the plain setters.
 */
#include "database/Restaurants.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "database/DateFormatters.h"
#include "platform/foundation/Localization.h"
#include "platform/foundation/Log.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;

class RestaurantsTest : public GuideTest {};

// Nothing is written before openGuide(), so no guide file exists. Besides the empty answers, the
// object reports itself expired and counts zero blocks read.
TEST_F(RestaurantsTest, WithoutAGuideEveryQueryAnswersItsEmptyResult) {
  auto r = openGuide();
  EXPECT_FALSE(r->ready());
  EXPECT_EQ(r->databasePath(), "");
  EXPECT_FALSE(r->databaseVersionDate());
  EXPECT_FALSE(r->hasSearchIndex());
  EXPECT_EQ(r->phoneNumber(), "");
  EXPECT_FALSE(r->brief(100));
  EXPECT_FALSE(r->info(100));
  EXPECT_TRUE(r->locations().empty());
  EXPECT_TRUE(r->phones(100).empty());
  EXPECT_TRUE(r->profileImage(100).empty());
  EXPECT_TRUE(r->galleryImage(1).empty());
  EXPECT_EQ(r->galleryImageDescription(1), "");
  EXPECT_TRUE(r->galleryImageIds(100).empty());
  EXPECT_TRUE(r->adImage(1).empty());
  EXPECT_TRUE(r->promoImage(1).empty());
  EXPECT_TRUE(r->offers(1, -1).empty());
  EXPECT_TRUE(r->promos(1).empty());
  EXPECT_TRUE(r->campaignQuery().empty());
  EXPECT_FALSE(r->ads());
  EXPECT_EQ(r->moreInfo(100), MoreInfo{});
  EXPECT_EQ(r->menu(100), nullptr);
  // Even a filter naming every municipality of the small guide yields nothing here.
  Filters all;
  all.municipalities = {10, 11, 20};
  EXPECT_TRUE(r->restaurantIds(all, false).empty());
  EXPECT_TRUE(r->fullTextSearch("casa").empty());
  EXPECT_TRUE(r->searchByName({100, 101}, "").empty());
  EXPECT_EQ(r->databaseVersion(), "");
  EXPECT_TRUE(r->hasExpired());
  EXPECT_TRUE(r->provinces().empty());
  EXPECT_FALSE(r->provinceHasOffers(1));
  EXPECT_EQ(r->guideBlockCount(), 0u);
}

TEST_F(RestaurantsTest, CreationOpensTheGuideAndLoadsIt) {
  auto r = openGuide(test::smallGuide());
  EXPECT_TRUE(r->ready());
  EXPECT_EQ(r->databasePath(), documentsFile("zarbuto-20170301.db"));
  ASSERT_TRUE(r->databaseVersionDate());
  // The expected date matches the one in the file name the fixture writes.
  EXPECT_EQ(dateFormatterA().stringFromDate(*r->databaseVersionDate()), "20170301");
  EXPECT_TRUE(r->hasSearchIndex());
  EXPECT_EQ(r->provinces().size(), 3u);
  EXPECT_EQ(r->phoneNumber(), "+5352000000");
}

TEST_F(RestaurantsTest, CreationTakesTheInterfaceLanguage) {
  writeGuide(test::smallGuide());
  // The default interface language gives "en". A later change of the interface language reaches
  // only instances created after it.
  EXPECT_EQ(openGuide()->lang(), "en");
  platform::Localization::shared().setCurrentLanguage("es");
  auto r = openGuide();
  EXPECT_EQ(r->lang(), "es");
  EXPECT_EQ(texts(r->brief(100)->cuisines), (std::vector<std::string>{"Criolla", "Italiana"}));
  EXPECT_EQ(r->province(1)->name, "La Habana");
}

// Phone rows are read in order, and a NULL row between two numbers does not stop the later one
// from winning. A single NULL row gives the empty string.
TEST_F(RestaurantsTest, PhoneNumberTakesTheLastRow) {
  auto d = test::smallGuide();
  d.extras.push_back({"phone_number", "+5311111111"});
  d.extras.push_back({"phone_number", std::nullopt});
  d.extras.push_back({"phone_number", "+5322222222"});
  EXPECT_EQ(openGuide(d)->phoneNumber(), "+5322222222");
  auto e = test::smallGuide();
  e.extras.push_back({"phone_number", std::nullopt});
  EXPECT_EQ(openGuide(e)->phoneNumber(), "");
}

TEST_F(RestaurantsTest, LanguageRebuildsBriefsButKeepsPictures) {
  auto d = test::smallGuide();
  d.restaurants_profiles = {{100, guide::Bytes{1, 2, 3}}};
  auto r = openGuide(d);
  r->setLang("es");
  EXPECT_EQ(texts(r->brief(100)->cuisines), (std::vector<std::string>{"Criolla", "Italiana"}));
  EXPECT_EQ(r->profileImage(100), (PictureData{1, 2, 3}));
  r->setLang("en");
  EXPECT_EQ(r->lang(), "en");
  EXPECT_EQ(texts(r->brief(100)->cuisines), (std::vector<std::string>{"Creole", "Italian"}));
  const uint64_t before = r->guideBlockCount();
  // The block count stays the same, which shows that the picture read after the language change
  // came from the cache, not the guide.
  EXPECT_EQ(r->profileImage(100), (PictureData{1, 2, 3}));
  EXPECT_EQ(r->guideBlockCount(), before);  // from the cache
}

TEST_F(RestaurantsTest, ProvinceNamesFollowTheLanguage) {
  auto d = test::smallGuide();
  auto r = openGuide(d);
  struct Case {
    const char* lang;
    const char* province1;
    const char* province2;
    const char* province19;
  };
  // "Matanzas" is the same in every language. The "de" row expects the Spanish names, and
  // "ejemplo" expects its own names for provinces 1 and 19.
  const Case cases[] = {
      {"es", "La Habana", "Matanzas", "Isla"},
      {"en", "Havana", "Matanzas", "Isla"},
      {"fr", "La Havane", "Matanzas", "Isla"},
      {"it", "Avana", "Matanzas", "Isla"},
      {"ejemplo", "Habanorum", "Matanzas", "Provinciorum Ficticiourum"},
      {"de", "La Habana", "Matanzas", "Isla"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    // The province is taken before the switch so its municipalities can be compared with those
    // after it.
    auto before = r->province(1);
    r->setLang(c.lang);
    EXPECT_EQ(r->province(1)->name, c.province1);
    EXPECT_EQ(r->province(2)->name, c.province2);
    EXPECT_EQ(r->province(19)->name, c.province19);
    EXPECT_EQ(r->province(1)->municipalities, before->municipalities);
  }
}

TEST_F(RestaurantsTest, ProvincesHandedOutDoNotChangeUnderTheirHolder) {
  auto r = openGuide(test::smallGuide());
  r->setLang("es");
  std::shared_ptr<const Province> held = r->province(1);
  r->setLang("en");
  // The held pointer keeps the Spanish name, so the switch builds new Province objects instead of
  // editing the one handed out.
  EXPECT_EQ(held->name, "La Habana");
  EXPECT_EQ(r->province(1)->name, "Havana");
}

TEST_F(RestaurantsTest, ClearCachesEmptiesOnlyCampaignAndPromotionPictures) {
  auto d = test::smallGuide();
  d.restaurants_profiles = {{100, guide::Bytes{1}}};
  d.gallery = {{1, 100, "Sala", "Room", guide::Bytes{2}}};
  d.app_campaigns = {{1, "url", "http://a", "http://b", 1, "2030-01-01"}};
  d.app_campaign_images = {{5, 1, "any", guide::Bytes{3}}};
  d.restaurants_promoted = {{7, 100, "2030-01-01", guide::Bytes{4}}};
  auto r = openGuide(d);
  r->brief(100);
  r->profileImage(100);
  r->galleryImage(1);
  r->adImage(5);
  r->promoImage(7);
  // One entry is filled in each of five caches. After clearCaches, only the two picture caches the
  // test name points to drop to zero.
  EXPECT_EQ(r->cacheSizes(), (Restaurants::CacheSizes{1, 1, 1, 1, 1, 0, 0}));
  r->clearCaches();
  EXPECT_EQ(r->cacheSizes(), (Restaurants::CacheSizes{1, 1, 1, 0, 0, 0, 0}));
}

TEST_F(RestaurantsTest, TheKeyIsNeverPrinted) {
  // The guide is written with a different key, so opening fails, and verifyDownloaded is tried on
  // the same file. Neither may write the test key to the log.
  writeGuide(test::smallGuide(), "zarbuto-20170301.db", "other,key!");
  platform::LogCapture capture;
  auto r = openGuide();
  EXPECT_FALSE(r->ready());
  r->verifyDownloaded(documentsFile("zarbuto-20170301.db"));
  EXPECT_EQ(capture.text().find(test::kTestGuideKey), std::string::npos) << capture.text();
}

TEST_F(RestaurantsTest, SharedSlotCreatesOneInstanceForAllThreads) {
  writeGuide(test::smallGuide());
  std::promise<void> go;
  std::shared_future<void> start = go.get_future().share();
  std::vector<std::future<std::shared_ptr<Restaurants>>> users;
  for (int i = 0; i < 4; ++i) {
    // All four tasks wait on one shared future, so their first calls to shared() race with the
    // main thread's call.
    users.push_back(std::async(std::launch::async, [start] {
      start.wait();
      return Restaurants::shared();
    }));
  }
  go.set_value();
  auto first = Restaurants::shared();
  for (auto& user : users) EXPECT_EQ(user.get(), first);
  EXPECT_TRUE(first->ready());
}

TEST_F(RestaurantsTest, PricePolicyAndPatchDelegateAreKept) {
  auto r = openGuide();
  // With no guide, the price policy starts at 0 and no patch delegate is set.
  EXPECT_EQ(r->pricePolicy(), 0);
  r->setPricePolicy(3);
  EXPECT_EQ(r->pricePolicy(), 3);
  EXPECT_EQ(r->patchDelegate(), nullptr);
}

}  // namespace
