#include <gtest/gtest.h>

#include <deque>

#include "database/DateFormatters.h"
#include "database/Restaurants.h"
#include "platform/foundation/Random.h"
#include "support/GuideFixture.h"

namespace {

using test::GuideTest;
using test::place;

// Answers scripted draws (0 when the script is used up) and records the bounds asked for.
class ScriptedRandom {
 public:
  explicit ScriptedRandom(std::deque<uint32_t> draws = {}) : draws_(std::move(draws)) {
    platform::setRandomSource([this](uint32_t upper) {
      bounds_.push_back(upper);
      if (draws_.empty()) return 0u;
      uint32_t d = draws_.front();
      draws_.pop_front();
      return d % upper;
    });
  }
  ~ScriptedRandom() { platform::setRandomSource({}); }
  const std::vector<uint32_t>& bounds() const { return bounds_; }

 private:
  std::deque<uint32_t> draws_;
  std::vector<uint32_t> bounds_;
};

std::string offerText(const Oferta& o) {
  return std::to_string(o.rid) + " " + o.name + " (" + o.rest_name + ") " + o.description + " " +
         std::to_string(static_cast<int>(o.price)) + " " +
         dateFormatterB().stringFromDate(o.valid_from) + ".." +
         dateFormatterB().stringFromDate(o.valid_to);
}

std::vector<std::string> offerTexts(const std::vector<Oferta>& offers) {
  std::vector<std::string> out;
  for (const Oferta& o : offers) out.push_back(offerText(o));
  return out;
}

class RestaurantsCommerceTest : public GuideTest {
 protected:
  // Offers of 100 (Habana), 102 (Matanzas) and 104 (a municipality without province).
  guide::GuideDescription withOffers() {
    auto d = test::smallGuide();
    d.counties.push_back({99, 77, "Huérfano"});
    d.restaurants.push_back(place(104, 99, "Lejos"));
    d.offers = {
        {1, 102, "Mojito", "Mojito EN", "Dos por uno", "Two for one", 3.0, "2027-01-01",
         "2027-12-31"},
        {2, 100, "Cena", "Dinner", "Para dos", "For two", 20.0, std::nullopt, "2026-12-31"},
        {3, 100, "Postre", "Dessert", "Gratis", "Free", 0.0, "2027-1-5", "2027-02-01"},
        {4, 104, "Nada", "Nothing", "", "", 1.0, "2027-01-01", "2027-12-31"},
        {5, 101, "Café", "Coffee", "Solo", "Black", std::nullopt, "2027-01-01", "2027-12-31"},
    };
    return d;
  }
};

TEST_F(RestaurantsCommerceTest, OffersOfAProvince) {
  auto r = openGuide(withOffers());
  // The same offers through the statement alone and with the place table (names from it).
  for (bool table : {false, true}) {
    SCOPED_TRACE(table ? "place table" : "statement");
    if (table) r->loadPlaceTable();
    ASSERT_EQ(r->hasPlaceTable(), table);
    r->setLang("es");
    // Unreadable or NULL dates become the current moment (2027-01-15); ended offers stay.
    EXPECT_EQ(
        offerTexts(r->offers(2, -1)),
        (std::vector<std::string>{"102 Mojito (El Aljibe) Dos por uno 3 2027-01-01..2027-12-31"}));
    r->setLang("en");
    EXPECT_EQ(offerTexts(r->offers(1, -1)),
              (std::vector<std::string>{
                  "100 Dinner (Casa Pepe) For two 20 2027-01-15..2026-12-31",
                  "100 Dessert (Casa Pepe) Free 0 2027-01-15..2027-02-01",
                  "101 Coffee (La Bodeguita) Black 0 2027-01-01..2027-12-31",
              }));
    EXPECT_EQ(
        offerTexts(r->offers(1, 101)),
        (std::vector<std::string>{"101 Coffee (La Bodeguita) Black 0 2027-01-01..2027-12-31"}));
  }
}

TEST_F(RestaurantsCommerceTest, OffersOfOnePlaceWhateverItsProvince) {
  auto r = openGuide(withOffers());
  r->setLang("es");
  // Place 102 lies in Matanzas; province 1 must have offers, and it does.
  EXPECT_EQ(
      offerTexts(r->offers(1, 102)),
      (std::vector<std::string>{"102 Mojito (El Aljibe) Dos por uno 3 2027-01-01..2027-12-31"}));
  EXPECT_EQ(r->offers(1, 104).size(), 1u);
}

TEST_F(RestaurantsCommerceTest, OffersOfAPlaceComeInTheOrderOfTheirRows) {
  auto d = test::smallGuide();
  // Rows of two places of the province interleaved, and one of another province between them.
  for (int64_t id : {7, 2, 9, 4, 1, 8}) {
    const int64_t place = id % 2 == 0 ? 101 : id == 9 ? 102 : 100;
    d.offers.push_back({id, place, "o" + std::to_string(id), std::nullopt, "", std::nullopt, 1.0,
                        "2027-01-01", "2027-12-31"});
  }
  // An offer of a place that is not in the guide shows nowhere; a place without a name shows
  // an empty one.
  d.offers.push_back({10, 999, "o10", std::nullopt, "", std::nullopt, 1.0, "", ""});
  d.restaurants[1].name = std::nullopt;  // 101
  auto r = openGuide(d);
  r->setLang("es");
  const auto names = [](const std::vector<Oferta>& offers) {
    std::string out;
    for (const Oferta& o : offers)
      out += std::to_string(o.rid) + ":" + o.name + "@" + o.rest_name + " ";
    return out;
  };
  for (bool table : {false, true}) {
    SCOPED_TRACE(table ? "place table" : "statement");
    if (table) r->loadPlaceTable();
    EXPECT_EQ(names(r->offers(1, -1)),
              "100:o1@Casa Pepe 100:o7@Casa Pepe 101:o2@ 101:o4@ 101:o8@ ");
    EXPECT_EQ(names(r->offers(1, 101)), "101:o2@ 101:o4@ 101:o8@ ");
    EXPECT_EQ(names(r->offers(2, -1)), "102:o9@El Aljibe ");
    EXPECT_TRUE(r->offers(1, 999).empty());
  }
}

// Before the place table is in, the offers are a bulk read that the offers list makes off the
// main thread: it runs on the workers' read connection, outside the exclusion, so that neither
// the screens' statements nor the main thread's looks at the object wait behind it.
TEST_F(RestaurantsCommerceTest, OffersBeforeThePlaceTableAreReadOnTheWorkersConnection) {
  auto r = openGuide(withOffers());
  std::vector<std::vector<std::string>> read;
  for (const int64_t rid : {int64_t{-1}, int64_t{100}}) {
    SCOPED_TRACE(rid);
    const uint64_t worker = r->workerBlockCount();
    read.push_back(offerTexts(r->offers(1, rid)));
    EXPECT_FALSE(read.back().empty());
    EXPECT_EQ(r->workerBlockCount(), worker + 1);
  }
  // From the place table the same answers come, and no statement runs at all.
  r->loadPlaceTable();
  const uint64_t blocks = r->guideBlockCount();
  EXPECT_EQ(offerTexts(r->offers(1, -1)), read[0]);
  EXPECT_EQ(offerTexts(r->offers(1, 100)), read[1]);
  EXPECT_EQ(r->guideBlockCount(), blocks);
}

TEST_F(RestaurantsCommerceTest, AProvinceWithoutOffersRunsNoStatement) {
  auto d = withOffers();
  d.offers.erase(d.offers.begin());  // Matanzas keeps none
  auto r = openGuide(d);
  const uint64_t blocks = r->guideBlockCount();
  EXPECT_TRUE(r->offers(2, -1).empty());
  EXPECT_TRUE(r->offers(19, -1).empty());
  EXPECT_EQ(r->guideBlockCount(), blocks);
  // One place's offers are not gated by the province's flag.
  EXPECT_EQ(r->offers(2, 100).size(), 2u);
  EXPECT_EQ(r->offers(77, 104).size(), 1u);
}

TEST_F(RestaurantsCommerceTest, PromotionsOfAProvinceInRandomOrder) {
  auto d = test::smallGuide();
  d.restaurants_promoted = {{1, 100, "2020-01-01", guide::Bytes{1}},  // ended: still shown
                            {2, 102, "2030-01-01", guide::Bytes{2}},
                            {3, 101, std::nullopt, guide::Bytes{3}},
                            {4, 100, "2030-01-01", guide::Bytes{4}}};
  auto r = openGuide(d);
  ScriptedRandom random({2, 1});
  std::vector<Promo> promos = r->promos(1);
  EXPECT_EQ(random.bounds(), (std::vector<uint32_t>{3, 2}));
  // [1, 3, 4] → swap 0 and 2 → [4, 3, 1] → swap 1 and 2 → [4, 1, 3]
  ASSERT_EQ(promos.size(), 3u);
  EXPECT_EQ(promos[0].promo_id, 4);
  EXPECT_EQ(promos[1].promo_id, 1);
  EXPECT_EQ(promos[2].promo_id, 3);
  EXPECT_EQ(promos[2].rid, 101);
  for (const Promo& p : promos) EXPECT_EQ(p.valid_to, platform::NSDate::now());
  ScriptedRandom none;
  EXPECT_EQ(r->promos(2).size(), 1u);
  EXPECT_TRUE(none.bounds().empty());
}

TEST_F(RestaurantsCommerceTest, PromotionsAreReadWithTheGuideAndFollowItsReload) {
  auto d = test::smallGuide();
  d.restaurants_promoted = {{5, 100, "2030-01-01", guide::Bytes{1}},
                            {6, 999, "2030-01-01", guide::Bytes{2}}};  // a place not in the guide
  auto r = openGuide(d);
  ScriptedRandom none;
  const auto ids = [&](int64_t province) {
    std::vector<int64_t> out;
    for (const Promo& p : r->promos(province)) out.push_back(p.promo_id);
    return out;
  };
  // The list asks nothing of the guide: the promotions came with it.
  const uint64_t blocks = r->guideBlockCount();
  EXPECT_EQ(ids(1), (std::vector<int64_t>{5}));
  EXPECT_EQ(r->guideBlockCount(), blocks);
  EXPECT_TRUE(r->provinceHasPromos(1));
  EXPECT_FALSE(r->provinceHasPromos(2));
  // A newer guide promotes other places; the reload brings its promotions.
  d.restaurants_promoted = {{7, 102, "2030-01-01", guide::Bytes{3}}};
  writeGuideDated(d, "20170401");
  r->reload();
  EXPECT_TRUE(ids(1).empty());
  EXPECT_EQ(ids(2), (std::vector<int64_t>{7}));
  EXPECT_FALSE(r->provinceHasPromos(1));
  EXPECT_TRUE(r->provinceHasPromos(2));
}

class CampaignTest : public RestaurantsCommerceTest {
 protected:
  // Campaign 1 (position 2) with two "any" pictures and one "es" picture; campaign 2 (position
  // 1) with an "en" picture only; campaign 3 ended yesterday; campaign 4 ends today.
  guide::GuideDescription withCampaigns() {
    auto d = test::smallGuide();
    d.app_campaigns = {{1, "url", "http://es", "http://en", 2, "2027-12-31"},
                       {2, "tip", "Consejo", "Tip", 1, "2027-12-31"},
                       {3, "call", "555", "555", 3, "2027-01-14"},
                       {4, std::nullopt, std::nullopt, std::nullopt, 4, "2027-01-15"}};
    d.app_campaign_images = {{10, 1, "any", {}}, {11, 1, "any", {}}, {12, 1, "es", {}},
                             {20, 2, "en", {}},  {30, 3, "any", {}}, {40, 4, "any", {}}};
    return d;
  }
};

TEST_F(CampaignTest, OneAdPerCurrentCampaignWithARandomPicture) {
  auto r = openGuide(withCampaigns());
  r->setLang("es");
  {
    ScriptedRandom random({2, 0});
    auto ads = r->campaignQuery();
    EXPECT_EQ(random.bounds(), (std::vector<uint32_t>{3, 2}));  // only campaign 1 has a choice
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_EQ(ads[0], (Ad{1, "url", 12, "http://es"}));
    EXPECT_EQ(ads[1], (Ad{4, "", 40, ""}));  // valid through its last day; NULL texts are ""
  }
  r->setLang("en");
  {
    ScriptedRandom random({1});
    auto ads = r->campaignQuery();
    EXPECT_EQ(random.bounds(), (std::vector<uint32_t>{2}));
    ASSERT_EQ(ads.size(), 3u);
    EXPECT_EQ(ads[0], (Ad{2, "tip", 20, "Tip"}));
    EXPECT_EQ(ads[1], (Ad{1, "url", 11, "http://en"}));
    EXPECT_EQ(ads[2].ad_id, 4);
  }
  r->setLang("en-GB");  // the value column follows "en…", the pictures the exact code
  {
    ScriptedRandom random;
    auto ads = r->campaignQuery();
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_EQ(ads[0].value, "http://en");
  }
}

TEST_F(CampaignTest, AdsPicksOneCampaign) {
  auto r = openGuide(withCampaigns());
  r->setLang("es");
  ScriptedRandom random({0, 0, 1});
  EXPECT_EQ(r->ads(), (Ad{4, "", 40, ""}));
  EXPECT_EQ(random.bounds(), (std::vector<uint32_t>{3, 2, 2}));
}

TEST_F(CampaignTest, NoCampaignOrOneDrawsNothing) {
  auto d = withCampaigns();
  d.app_campaign_images = {{40, 4, "any", {}}};
  auto r = openGuide(d);
  ScriptedRandom random;
  EXPECT_EQ(r->ads(), (Ad{4, "", 40, ""}));
  test::ScopedContainer other;
  auto none = openGuide(test::smallGuide());
  EXPECT_FALSE(none->ads());
  EXPECT_TRUE(random.bounds().empty());
}

TEST_F(CampaignTest, RowsOfOneCampaignApartFormSeparateGroups) {
  auto d = test::smallGuide();
  d.app_campaigns = {{1, "url", "a", "a", 1, "2030-01-01"}, {2, "url", "b", "b", 1, "2030-01-01"}};
  // Equal positions: order the rows by picture so the campaigns interleave.
  d.app_campaign_images = {{1, 1, "any", {}}, {2, 2, "any", {}}, {3, 1, "any", {}}};
  d.extraStatements = {"CREATE INDEX interleave ON app_campaign_images(id, campaign_id)"};
  auto r = openGuide(d);
  ScriptedRandom random;
  std::vector<int64_t> ids;
  for (const Ad& ad : r->campaignQuery()) ids.push_back(ad.ad_id);
  EXPECT_EQ(ids.size(), 3u) << "campaign 1 yields one Ad per group";
}

// The language and the day are bound, never pasted into the statement.
TEST_F(CampaignTest, ALanguageCodeCannotChangeTheStatement) {
  auto r = openGuide(withCampaigns());
  r->setLang("zz') OR ('a'='a");
  ScriptedRandom random;
  std::vector<int64_t> ids;
  for (const Ad& ad : r->campaignQuery()) ids.push_back(ad.ad_id);
  EXPECT_EQ(ids, (std::vector<int64_t>{1, 4}));  // only the "any" pictures count
}

}  // namespace
